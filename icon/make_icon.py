#!/usr/bin/env python3
"""Writes Vortalix's icon, a 3.5-inch floppy disk, as a Windows .ico file.

The disk is drawn from a few shapes in a square of side 1 (x to the right,
y downwards), rendered at 16, 24, 32, 48 and 256 pixels with 4 x 4 samples
a pixel for smooth edges, each stored as a 32-bit image with its alpha.
The same input always gives the same bytes.

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4

BODY = (0x1F, 0x3A, 0x68)  # the disk's plastic
SHUTTER = (0xC4, 0xCA, 0xD0)  # the metal slide
SLOT = (0x24, 0x2A, 0x33)  # the window in the slide
LABEL = (0xF4, 0xF1, 0xE6)  # the paper label
INK = (0x3C, 0x6E, 0xB4)  # the label's lines
ARROW = (0xE8, 0x8A, 0x1E)  # the copy: one byte dropped, the rest kept


def inside_body(x, y):
    # A square with its top right corner cut, as the disk's is.
    if not (0.06 <= x <= 0.94 and 0.06 <= y <= 0.94):
        return False
    return x - 0.84 <= y - 0.06 if x > 0.84 else True


def rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def colour_at(x, y):
    """The colour of the point, or None where the icon is transparent."""
    if not inside_body(x, y):
        return None
    if rect(x, y, 0.30, 0.06, 0.72, 0.36):
        return SLOT if rect(x, y, 0.54, 0.11, 0.64, 0.31) else SHUTTER
    if rect(x, y, 0.18, 0.50, 0.82, 0.94):
        # An arrow on the label: the conversion.
        if rect(x, y, 0.30, 0.66, 0.58, 0.74):
            return ARROW
        if 0.58 <= x <= 0.72 and abs(y - 0.70) <= (0.72 - x) * 0.9:
            return ARROW
        if rect(x, y, 0.26, 0.56, 0.74, 0.58) or rect(x, y, 0.26, 0.84, 0.74, 0.86):
            return INK
        return LABEL
    if rect(x, y, 0.09, 0.86, 0.14, 0.91):
        return SLOT  # the write-protect hole
    return BODY


def render(size):
    """Rows of (blue, green, red, alpha) from the top."""
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (column + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    colour = colour_at(x, y)
                    if colour is None:
                        continue
                    covered += 1
                    for channel in range(3):
                        total[channel] += colour[channel]
            if covered == 0:
                pixels.append((0, 0, 0, 0))
                continue
            red, green, blue = (round(value / covered) for value in total)
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            pixels.append((blue, green, red, alpha))
        rows.append(pixels)
    return rows


def bitmap(size):
    """A BITMAPINFOHEADER, the pixels bottom row first, and an empty mask."""
    rows = render(size)
    pixels = b"".join(bytes(channel for pixel in row for channel in pixel) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def icon():
    images = [bitmap(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as output:
        output.write(icon())


if __name__ == "__main__":
    main()
