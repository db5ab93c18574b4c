#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_decoders (one valid stream per method, in its input layout)
and the seed archives of fuzz_7z_header: small archives made by 7zz with each method the
engine decodes (copy, LZMA, LZMA2, BCJ, BCJ2, Delta, Deflate, BZip2, PPMd, ARM64, AES with the password
"fuzz" that the target passes, encoded and encrypted headers), and two AES archives built here
with 2^6 key rounds, which the target decodes (it skips AES folders above 2^12 rounds to stay
fast). Needs 7zz and openssl. Run: python3 tests/fuzz/corpus/make_seeds.py"""
import bz2
import hashlib
import lzma
import os
import random
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz_7z_header")
PASSWORD = "fuzz"
SEVEN_ZIP = [  # name, 7zz switches
    ("copy", ["-m0=Copy", "-mhc=off"]),
    ("lzma", ["-m0=LZMA:d=64k", "-mhc=off"]),
    ("lzma2", ["-m0=LZMA2:d=64k"]),
    ("bcj_lzma", ["-mf=BCJ", "-m0=LZMA:d=64k"]),
    ("bcj2", ["-mf=BCJ2", "-m0=LZMA:d=64k"]),
    ("delta", ["-mf=Delta:4", "-m0=LZMA2:d=64k"]),
    ("deflate", ["-m0=Deflate", "-mhc=off"]),
    ("bzip2", ["-m0=BZip2:d=100k", "-mhc=off"]),
    ("ppmd", ["-m0=PPMd:o=6:mem=1m"]),
    ("bcj_ppmd", ["-mf=BCJ", "-m0=PPMd:o=32:mem=64k"]),
    ("arm64", ["-mf=ARM64", "-m0=Copy"]),
    ("nonsolid", ["-m0=LZMA2:d=64k", "-ms=off"]),
    ("aes_lzma2", ["-m0=LZMA2:d=64k", "-p" + PASSWORD]),
    ("aes_header", ["-m0=LZMA2:d=64k", "-p" + PASSWORD, "-mhe=on"]),
]


def make_sources(root):
    rng = random.Random(7)
    words = ["setup", "install", "folder", "file", "copy", "path", "value", "key", "name"]
    with open(os.path.join(root, "a.txt"), "w") as f:
        f.write(" ".join(rng.choice(words) for _ in range(260)) + "\n")
    code = bytearray()  # bytes with x86 CALL instructions for the branch filters
    while len(code) < 1500:
        if rng.random() < 0.15:
            code += b"\xe8" + rng.randrange(4000).to_bytes(4, "little")
        else:
            code.append(rng.randrange(256))
    os.makedirs(os.path.join(root, "sub"))
    os.makedirs(os.path.join(root, "emptydir"))
    with open(os.path.join(root, "sub", "b.bin"), "wb") as f:
        f.write(bytes(code))
    open(os.path.join(root, "empty.txt"), "w").close()


def number(value):
    extra = 0
    while extra < 8 and value >= 1 << (7 * (extra + 1)):
        extra += 1
    if extra == 8:
        return b"\xff" + struct.pack("<Q", value)
    return bytes([((0xFF00 >> extra) & 0xFF) | (value >> (8 * extra))]) + \
        (value & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")


def archive(packed, header):
    start = struct.pack("<QQI", len(packed), len(header), zlib.crc32(header))
    return b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start + packed + header


def aes_encrypt(plain, power, salt, iv):
    data = salt + PASSWORD.encode("utf-16-le")
    h = hashlib.sha256()
    for i in range(1 << power):
        h.update(data + struct.pack("<Q", i))
    padded = plain + b"\x00" * (-len(plain) % 16)
    return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", h.hexdigest(),
                           "-iv", iv.hex()], input=padded, capture_output=True, check=True).stdout


def lzma2_aes_folder(plain, power=6):
    """Packed bytes and the folder record of LZMA2 behind AES with 2^power key rounds."""
    salt, iv = b"\x11" * 8, b"\x22" * 16
    compressed = lzma.compress(plain, format=lzma.FORMAT_RAW,
                               filters=[{"id": lzma.FILTER_LZMA2, "dict_size": 1 << 16}])
    packed = aes_encrypt(compressed, power, salt, iv)
    aes_props = bytes([0xC0 | power, ((len(salt) - 1) << 4) | (len(iv) - 1)]) + salt + iv
    folder = (b"\x02" + b"\x21\x21\x01\x08"
              + b"\x24\x06\xf1\x07\x01" + number(len(aes_props)) + aes_props
              + b"\x00\x01")  # bind pair: LZMA2 input 0 <- AES output 1; packed stream: input 1
    sizes = number(len(plain)) + number(len(compressed))
    return packed, folder, sizes


def hand_made_aes():
    content = b"seed file encrypted with few key rounds\n" * 8
    names = b"\x00" + "secret.txt".encode("utf-16-le") + b"\x00\x00"
    files = b"\x05\x01\x11" + number(len(names)) + names + b"\x00"
    packed, folder, sizes = lzma2_aes_folder(content)
    streams = (b"\x06\x00\x01\x09" + number(len(packed)) + b"\x00"
               + b"\x07\x0b\x01\x00" + folder + b"\x0c" + sizes
               + b"\x0a\x01" + struct.pack("<I", zlib.crc32(content)) + b"\x00" + b"\x00")
    header = b"\x01\x04" + streams + files + b"\x00"
    with open(os.path.join(OUT, "aes_rounds6.7z"), "wb") as f:
        f.write(archive(packed, header))
    # The same header, encrypted: an encoded header whose folder is LZMA2 behind AES.
    hpacked, hfolder, hsizes = lzma2_aes_folder(header)
    record = (b"\x17\x06" + number(len(packed)) + b"\x01\x09" + number(len(hpacked)) + b"\x00"
              + b"\x07\x0b\x01\x00" + hfolder + b"\x0c" + hsizes
              + b"\x0a\x01" + struct.pack("<I", zlib.crc32(header)) + b"\x00" + b"\x00")
    with open(os.path.join(OUT, "aes_rounds6_header.7z"), "wb") as f:
        f.write(archive(packed + hpacked, record))


def ppmd_stream(plain, order, memory):
    """Properties and packed stream of PPMd written by 7zz: the only packed stream of a one-file
    archive, which starts right after the signature header."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "seed.txt"), "wb") as f:
            f.write(plain)
        target = os.path.join(tmp, "seed.7z")
        subprocess.run(["7zz", "a", "-bd", "-bso0", "-bsp0", "-mhc=off",
                        f"-m0=PPMd:o={order}:mem={memory}b", target, "seed.txt"], cwd=tmp, check=True)
        with open(target, "rb") as f:
            data = f.read()
    next_header_offset = struct.unpack_from("<Q", data, 12)[0]
    return bytes([order]) + struct.pack("<I", memory), data[32:32 + next_header_offset]


def decoder_seeds():
    """fuzz_decoders input: method index, unpacked size / 16 (2 bytes), property count,
    properties, packed data."""
    out = os.path.join(HERE, "fuzz_decoders")
    os.makedirs(out, exist_ok=True)
    plain = (b"decoder seed: the same words again and again, " * 20)[:800]
    lzma1 = lzma.compress(plain, format=lzma.FORMAT_RAW,
                          filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16}])
    lzma2_data = lzma.compress(plain, format=lzma.FORMAT_RAW,
                               filters=[{"id": lzma.FILTER_LZMA2, "dict_size": 1 << 16}])
    deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = deflater.compress(plain) + deflater.flush()
    delta = bytearray(plain)
    for i in range(len(delta) - 1, 3, -1):
        delta[i] = (delta[i] - delta[i - 4]) & 0xFF
    ppmd_seeds = {name: ppmd_stream(plain, order, memory)
                  for name, order, memory in [("ppmd_o6", 6, 1 << 16), ("ppmd_o2", 2, 1 << 16),
                                              ("ppmd_o32", 32, 1 << 16)]}
    seeds = {  # name: (method index, properties, packed)
        "copy": (0, b"", plain),
        "lzma": (1, b"\x5d" + struct.pack("<I", 1 << 16), lzma1),
        "lzma2": (2, b"\x08", lzma2_data),
        "bcj_x86": (3, b"", plain),
        "delta4": (5, b"\x03", bytes(delta)),
        "deflate": (9, b"", deflated),
        "bzip2": (11, b"", bz2.compress(plain, 1)),
        **{name: (12, props, packed) for name, (props, packed) in ppmd_seeds.items()},
    }
    for name, (index, props, packed) in seeds.items():
        data = bytes([index]) + struct.pack("<H", len(plain) // 16) + bytes([len(props)]) + props
        with open(os.path.join(out, name), "wb") as f:
            f.write(data + packed)


def main():
    decoder_seeds()
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        make_sources(src)
        for name, switches in SEVEN_ZIP:
            target = os.path.join(OUT, name + ".7z")
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(["7zz", "a", "-bd", "-bso0", "-bsp0", *switches, target, "."],
                           cwd=src, check=True)
    hand_made_aes()
    for name in sorted(os.listdir(OUT)):
        print(name, os.path.getsize(os.path.join(OUT, name)))


if __name__ == "__main__":
    main()
