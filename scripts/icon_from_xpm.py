#!/usr/bin/env python3
"""Writes a Windows icon (one 32 x 32 image in 16 colours, 4 bits a pixel) from an XPM file.
   scripts/icon_from_xpm.py app/form/halvoris_icon.xpm app/win32/halvoris.ico"""
import re
import struct
import sys


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', open(path, encoding="utf-8").read())
    width, height, ncolours, cpp = map(int, rows[0].split()[:4])
    colours = {}
    for line in rows[1 : 1 + ncolours]:
        key, value = line[:cpp], line[cpp:].split()[-1]
        colours[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    pixels = [[colours[r[x * cpp : (x + 1) * cpp]] for x in range(width)] for r in rows[1 + ncolours :][:height]]
    return width, height, pixels


def write_ico(path, width, height, pixels):
    palette = sorted({p for row in pixels for p in row if p is not None})
    if len(palette) > 16:
        sys.exit("more than 16 colours")
    palette += [0] * (16 - len(palette))
    index = {c: i for i, c in enumerate(palette)}
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        nibbles = [index.get(p, 0) if p is not None else 0 for p in row]
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, width, 2))
        xor += line + b"\0" * (-len(line) % 4)
        bits = 0
        mline = bytearray()
        for x, p in enumerate(row):
            bits = (bits << 1) | (1 if p is None else 0)
            if x % 8 == 7:
                mline.append(bits)
                bits = 0
        mask += mline + b"\0" * (-len(mline) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    pal = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in palette)
    image = header + pal + xor + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 22))
        f.write(image)


if __name__ == "__main__":
    write_ico(sys.argv[2], *read_xpm(sys.argv[1]))
