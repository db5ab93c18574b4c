#!/usr/bin/env python3
"""Writes the extraction benchmark's corpus: text, Windows executables and incompressible data.

usage: make_corpus.py DIR [TOTAL_MB]   (default 500 MB: 40 % text, 30 % executables, 30 % random)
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


def main():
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
