#!/usr/bin/env python3
"""Writes the extraction benchmark's corpora.

usage: make_corpus.py DIR [TOTAL_MB]
           text, Windows executables and incompressible data (default 500 MB: 40 % text, 30 %
           executables, 30 % random)
       make_corpus.py --small-files COUNT DIR
           COUNT small files of 0.5 to 20 KB (most of them small) in 100 folders: text, binary
           records and random bytes
The text is pseudo-random words, so it compresses like real documents, not like a repeated block.
"""
import os
import random
import shutil
import sys

EXE_DIRS = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/x86_64-linux-gnu/wine/i386-windows",
            "/usr/lib/gcc/x86_64-w64-mingw32", "/usr/x86_64-w64-mingw32"]


def write_text(path, size, rng):
    words = [("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10))))
             for _ in range(5000)]
    with open(path, "w") as out:
        written = 0
        while written < size:
            line = " ".join(rng.choice(words) for _ in range(rng.randint(4, 16))) + "\n"
            out.write(line)
            written += len(line)


def copy_executables(dest, budget):
    copied = 0
    for top in EXE_DIRS:
        for root, _, names in os.walk(top):
            for name in sorted(names):
                if not name.lower().endswith((".exe", ".dll")):
                    continue
                src = os.path.join(root, name)
                size = os.path.getsize(src)
                if copied + size > budget:
                    return copied
                target = os.path.join(dest, "%05d_%s" % (copied % 99991, name))
                shutil.copyfile(src, target)
                copied += size
    return copied


def write_small_files(dest, count, rng):
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10)))
             for _ in range(3000)]
    for i in range(count):
        folder = os.path.join(dest, "d%02d" % (i % 100))
        os.makedirs(folder, exist_ok=True)
        size = int(512 * 40 ** rng.random())  # 0.5 to 20 KB, evenly on a log scale
        kind = i % 3
        if kind == 0:
            text = " ".join(rng.choice(words) for _ in range(size // 5))
            data = text.encode()[:size]
            name = "f%05d.txt" % i
        elif kind == 1:
            # Fixed-size records with counters and a few varying fields, like a data file.
            record = bytearray()
            while len(record) < size:
                record += (len(record) // 16).to_bytes(4, "little") + bytes(rng.randrange(4) for _ in range(4)) \
                    + rng.choice(words).encode().ljust(8, b"\0")[:8]
            data = bytes(record[:size])
            name = "f%05d.dat" % i
        else:
            data = rng.randbytes(size)
            name = "f%05d.bin" % i
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    if sys.argv[1] == "--small-files":
        write_small_files(sys.argv[3], int(sys.argv[2]), random.Random(11))
        return
    dest = sys.argv[1]
    total = int(sys.argv[2] if len(sys.argv) > 2 else 500) << 20
    rng = random.Random(7)
    for sub in ("text", "bin", "data"):
        os.makedirs(os.path.join(dest, sub), exist_ok=True)
    for i in range(20):
        write_text(os.path.join(dest, "text", "doc%02d.txt" % i), total * 40 // 100 // 20, rng)
    copied = copy_executables(os.path.join(dest, "bin"), total * 30 // 100)
    random_total = total - total * 40 // 100 - copied
    for i in range(8):
        with open(os.path.join(dest, "data", "blob%d.bin" % i), "wb") as out:
            out.write(os.urandom(random_total // 8))


if __name__ == "__main__":
    main()
