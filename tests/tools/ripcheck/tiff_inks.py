#!/usr/bin/env python3
"""tiff_inks.py INKS.pam FILE.raw

Whether FILE.raw (a TIFF file's CMYK samples, 8 bits) holds the inks of
INKS.pam (ripcheck render --stage inks, its samples rounded to 8 bits as the
TIFF writer rounds them), with some ink in it. Prints what differs and exits
1 when they are not the same."""
import struct
import sys

data = open(sys.argv[1], 'rb').read()
end = data.index(b'ENDHDR\n') + 7
head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
maxval, depth = int(head[b'MAXVAL']), int(head[b'DEPTH'])
body = data[end:]
inks = struct.unpack('>%dH' % (len(body) // 2), body) if maxval > 255 else body
inks = [(v * 255 + maxval // 2) // maxval for v in inks]
got = open(sys.argv[2], 'rb').read()
if depth != 4 or len(got) != len(inks):
    print('%d samples in the file, %d inks of depth %d' % (len(got), len(inks), depth))
    sys.exit(1)
bad = sum(a != b for a, b in zip(inks, got))
inked = sum(1 for v in inks if v)
if bad or not inked:
    print('%d of %d samples differ, %d inked' % (bad, len(got), inked))
    sys.exit(1)
