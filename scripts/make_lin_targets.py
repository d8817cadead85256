#!/usr/bin/env python3
"""Writes the four linearisation target images into the folder given
(python3 scripts/make_lin_targets.py FOLDER); the build puts them into
build/System, and a program folder's "System" folder takes a copy.
With --check FOLDER it decodes the images there with ImageMagick instead and
checks their size, the ink of every patch and the white around them.

Each target is a CMYK TIFF (8 bits per ink, PackBits) of one row of patches
per ink, cyan, magenta, yellow and black in that order, each row 21 patches
from 0 % to 100 % ink in 5 % steps: the 21 points per channel, in channel
order, that the chart and CGATS measurement files carry. The targets differ
only in the patch size and spacing their instrument reads (table below).
"""
import os
import re
import struct
import subprocess
import sys

DPI = 150
STEPS = 21  # 0, 5, ..., 100 %
INKS = 4    # cyan, magenta, yellow, black

# Columns: file name, patch width and height, gap between patches, gap
# between rows, margin around the chart (all in 1/100 inch).
TARGETS = [
    ("Quillmarch Pulse Lin.tif", 25, 40, 0, 30, 50),   # pulled by hand along a row
    ("Quillmarch DTP70 Lin.tif", 24, 24, 4, 4, 50),    # sheet reader, square patches
    ("Quillmarch Strip Lin.tif", 28, 40, 0, 20, 50),   # strip reader, one strip per ink
    ("Quillmarch XY Lin.tif", 30, 30, 6, 6, 50),       # XY table or hand-held, spaced grid
]


def pixels(hundredths):
    return (hundredths * DPI + 50) // 100


def packbits(row):
    # Runs of 3 or more equal bytes become repeat runs, the rest literal runs.
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes((257 - run,)) + row[i:i + 1]
            i += run
            continue
        start = i
        while i < n and i - start < 128:
            if i + 2 < n and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes((i - start - 1,)) + row[start:i]
    return bytes(out)


def ink_value(step):
    return (step * 255 + (STEPS - 1) // 2) // (STEPS - 1)


def chart_layout(patch_w, patch_h, gap_x, gap_y, margin):
    # Pixel sizes, the image size, and the top-left corner of each patch.
    pw, ph, gx, gy, m = (pixels(v) for v in (patch_w, patch_h, gap_x, gap_y, margin))
    width = 2 * m + STEPS * pw + (STEPS - 1) * gx
    height = 2 * m + INKS * ph + (INKS - 1) * gy
    corner = lambda ink, step: (m + step * (pw + gx), m + ink * (ph + gy))
    return pw, ph, gx, gy, m, width, height, corner


def chart_rows(*geometry):
    pw, ph, gx, gy, m, width, height, corner = chart_layout(*geometry)
    white = bytes(4 * width)
    rows = [white] * m
    for ink in range(INKS):
        row = bytearray(white)
        for step in range(STEPS):
            value = ink_value(step)
            x = corner(ink, step)[0]
            for px in range(x, x + pw):
                row[4 * px + ink] = value
        rows += [bytes(row)] * ph
        if ink < INKS - 1:
            rows += [white] * gy
    rows += [white] * m
    assert len(rows) == height
    return width, height, rows


def tiff(width, height, rows):
    data = b"".join(packbits(row) for row in rows)
    entries = [  # tag, type (3 short, 4 long, 5 rational), count, value or offset
        (256, 4, 1, width),
        (257, 4, 1, height),
        (258, 3, 4, None),     # BitsPerSample: 8, 8, 8, 8
        (259, 3, 1, 32773),    # Compression: PackBits
        (262, 3, 1, 5),        # Photometric: separated (CMYK)
        (273, 4, 1, None),     # StripOffsets
        (277, 3, 1, 4),        # SamplesPerPixel
        (278, 4, 1, height),   # RowsPerStrip: one strip
        (279, 4, 1, len(data)),
        (282, 5, 1, None),     # XResolution
        (283, 5, 1, None),     # YResolution
        (284, 3, 1, 1),        # PlanarConfiguration: chunky
        (296, 3, 1, 2),        # ResolutionUnit: inch
        (332, 3, 1, 1),        # InkSet: CMYK
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = 8 + ifd_size
    xres_at = bits_at + 8
    yres_at = xres_at + 8
    data_at = yres_at + 8
    late = {258: bits_at, 273: data_at, 282: xres_at, 283: yres_at}
    out = bytearray(b"II*\0" + struct.pack("<I", 8))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = late.get(tag, value)
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<4H", 8, 8, 8, 8)
    out += struct.pack("<II", DPI, 1) + struct.pack("<II", DPI, 1)
    assert len(out) == data_at
    return bytes(out) + data


def check(folder):
    # Samples the centre of every patch and the four image corners.
    failures = 0
    for name, *geometry in TARGETS:
        pw, ph, gx, gy, m, width, height, corner = chart_layout(*geometry)
        points, expected = [], []
        for ink in range(INKS):
            for step in range(STEPS):
                x, y = corner(ink, step)
                points.append((x + pw // 2, y + ph // 2))
                expected.append(tuple(ink_value(step) if i == ink else 0 for i in range(4)))
        for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
            points.append((x, y))
            expected.append((0, 0, 0, 0))
        fmt = "%w %h %[colorspace] " + " ".join("%%[pixel:p{%d,%d}]" % p for p in points)
        out = subprocess.run(["convert", os.path.join(folder, name), "-format", fmt, "info:"],
                             check=True, capture_output=True, text=True).stdout.split()
        got = [tuple(int(v) for v in re.findall(r"\d+", text)) for text in out[3:]]
        problems = []
        if (int(out[0]), int(out[1]), out[2]) != (width, height, "CMYK"):
            problems.append("size or colour space %s" % " ".join(out[:3]))
        for point, want, have in zip(points, expected, got):
            if want != have:
                problems.append("pixel %s is %s, not %s" % (point, have, want))
        print("%s: %s" % (name, "; ".join(problems[:5]) if problems else "ok"))
        failures += bool(problems)
    print("%d passed, %d failed" % (len(TARGETS) - failures, failures))
    return 1 if failures else 0


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    folder = sys.argv[1] if len(sys.argv) > 1 else "System"
    os.makedirs(folder, exist_ok=True)
    for name, *geometry in TARGETS:
        image = tiff(*chart_rows(*geometry))
        path = os.path.join(folder, name)
        with open(path + ".new", "wb") as out:
            out.write(image)
        os.replace(path + ".new", path)


if __name__ == "__main__":
    main()
