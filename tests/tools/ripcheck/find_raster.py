#!/usr/bin/env python3
"""find_raster.py BYTES BIG.raw WIDTH SMALL.raw:WIDTH ...

Looks for each small interleaved raster (BYTES per pixel, rows of WIDTH
pixels) inside the big one, sample for sample. Prints "SMALL X Y" for the
first place found, "SMALL none" when it is nowhere; exits 1 when one is
missing. A big raster named *.pam is read as a PAM (WIDTH then ignored), its
samples rounded to 8 bits as the TIFF writer's rounding of the inks does."""
import struct
import sys


def read_pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    maxval, width = int(head[b'MAXVAL']), int(head[b'WIDTH'])
    body = data[end:]
    if maxval > 255:
        body = struct.unpack('>%dH' % (len(body) // 2), body)
    return bytes((v * 255 + maxval // 2) // maxval for v in body), width


def rows(path, width, step):
    if path.endswith('.pam'):
        data, width = read_pam(path)
    else:
        data = open(path, 'rb').read()
    n = width * step
    return [data[i * n:(i + 1) * n] for i in range(len(data) // n)]


def find(big, small, step):
    width = len(small[0])
    for y in range(len(big) - len(small) + 1):
        x = big[y].find(small[0])
        while x >= 0:
            if x % step == 0 and all(big[y + k][x:x + width] == small[k] for k in range(1, len(small))):
                return x // step, y
            x = big[y].find(small[0], x + 1)
    return None


def main():
    step = int(sys.argv[1])
    big = rows(sys.argv[2], int(sys.argv[3]), step)
    missing = False
    for spec in sys.argv[4:]:
        path, width = spec.rsplit(':', 1)
        at = find(big, rows(path, int(width), step), step)
        if at:
            print('%s %d %d' % (path, at[0], at[1]))
        else:
            print('%s none' % path)
            missing = True
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
