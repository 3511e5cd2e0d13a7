#!/usr/bin/env python3
"""Writes the icon fixtures of the Wine tests into the given folder.

no_alpha_32.ico and no_alpha_24.ico hold one 32 x 32 image without alpha (a 32-bit one whose alpha bytes
are all 0, and a 24-bit one) whose transparency is only in the mask; no_alpha.rgba is what the icon
loader must make of either. mono.ico holds a 1-bit image, which the loader must refuse.
"""
import struct
import sys
from pathlib import Path

SIZE = 32


def transparent(x, y):
    # A triangle, so that a picture read upside down or mirrored shows.
    return x > y


def colour(x, y):
    """Red, green, blue; black where the mask makes the pixel transparent, as icons store it."""
    return (0, 0, 0) if transparent(x, y) else (8 * x, 8 * y, 0x80)


def rows_bottom_up(make_row):
    return b"".join(make_row(y) for y in reversed(range(SIZE)))


def bits_row(bit):
    """One row of a 1-bit image, padded to 4 bytes."""
    row = bytearray((SIZE + 7) // 8)
    for x in range(SIZE):
        if bit(x):
            row[x // 8] |= 0x80 >> (x % 8)
    return bytes(row) + bytes(-len(row) % 4)


def icon(bit_count, palette, colour_rows):
    mask = rows_bottom_up(lambda y: bits_row(lambda x: transparent(x, y)))
    image = colour_rows + mask
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, bit_count, 0, len(image), 0, 0,
                         len(palette) // 4, 0)
    data = header + palette + image
    directory = struct.pack("<BBBBHHII", SIZE, SIZE, len(palette) // 4, 0, 1, bit_count, len(data), 22)
    return struct.pack("<HHH", 0, 1, 1) + directory + data


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)

    def bgr(x, y):
        r, g, b = colour(x, y)
        return bytes((b, g, r))

    row32 = lambda y: b"".join(bgr(x, y) + b"\0" for x in range(SIZE))
    row24 = lambda y: b"".join(bgr(x, y) for x in range(SIZE))  # 96 bytes: already a multiple of 4
    (out / "no_alpha_32.ico").write_bytes(icon(32, b"", rows_bottom_up(row32)))
    (out / "no_alpha_24.ico").write_bytes(icon(24, b"", rows_bottom_up(row24)))
    (out / "no_alpha.rgba").write_bytes(b"".join(
        bytes(colour(x, y)) + (b"\0" if transparent(x, y) else b"\xff")
        for y in range(SIZE) for x in range(SIZE)))

    black_white = b"\0\0\0\0" + b"\xff\xff\xff\0"
    checks = rows_bottom_up(lambda y: bits_row(lambda x: (x // 4 + y // 4) % 2 == 1))
    (out / "mono.ico").write_bytes(icon(1, black_white, checks))


if __name__ == "__main__":
    main(sys.argv[1])
