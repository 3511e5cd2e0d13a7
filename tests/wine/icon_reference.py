#!/usr/bin/env python3
"""Writes the pixels of the PNG image of the given width in an .ico, red-green-blue-alpha with rows top to
bottom: the reference that the icon loader's output is compared with. Only 8-bit RGBA PNGs, not
interlaced, as the program's icon holds.

Usage: icon_reference.py <icon.ico> <width> <pixel file>"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, _, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        sys.exit("only 8-bit RGBA, not interlaced")
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    out, previous = bytearray(), bytearray(stride)
    for y in range(len(raw) // (stride + 1)):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        out += row
        previous = row
    return bytes(out)


def png_of_width(icon, width):
    count = struct.unpack("<HHH", icon[:6])[2]
    for i in range(count):
        entry_width, _, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", icon[6 + 16 * i:22 + 16 * i])
        if (entry_width or 256) == width:
            return icon[offset:offset + size]
    sys.exit(f"no {width} px image in the icon")


if __name__ == "__main__":
    icon = open(sys.argv[1], "rb").read()
    open(sys.argv[3], "wb").write(decode(png_of_width(icon, int(sys.argv[2]))))
