#!/usr/bin/env python3
"""Compares two Netpbm images (PAM P7, or P4/P5/P6) by size, depth, maxval
and samples, ignoring header comments: prints "equal" and exits 0, or says
how they differ and exits 1.
  pamcompare.py A B
  pamcompare.py --ink A B   prints the ink of A as a share of B's (the sum
                            of their samples; white is 0 in CMYK)
As a module: read(path) gives (width, height, depth, maxval, samples) and
compare(a, b) the verdict text (None when equal)."""
import sys


def read(path):
    data = open(path, 'rb').read()
    magic = data[:2]
    if magic == b'P7':
        end = data.index(b'ENDHDR\n') + 7
        head = {}
        for line in data[3:end].split(b'\n'):
            if line and not line.startswith(b'#') and b' ' in line:
                key, value = line.split(b' ', 1)
                head[key] = value.strip()
        width, height, depth, maxval = (int(head[k]) for k in (b'WIDTH', b'HEIGHT', b'DEPTH', b'MAXVAL'))
        return width, height, depth, maxval, data[end:]
    # P4/P5/P6: whitespace-separated numbers, comments from '#' to the line end.
    fields, at = [], 2
    wanted = 2 if magic == b'P4' else 3
    while len(fields) < wanted:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(int(data[start:at]))
    at += 1
    width, height = fields[0], fields[1]
    if magic == b'P4':
        return width, height, 1, 1, data[at:at + (width + 7) // 8 * height]
    depth = 3 if magic == b'P6' else 1
    return width, height, depth, fields[2], data[at:]


def compare(a, b):
    wa, ha, da, ma, sa = a
    wb, hb, db, mb, sb = b
    if (wa, ha, da, ma) != (wb, hb, db, mb):
        return 'size %dx%dx%d/%d against %dx%dx%d/%d' % (wa, ha, da, ma, wb, hb, db, mb)
    if len(sa) != len(sb):
        return '%d samples against %d' % (len(sa), len(sb))
    if sa == sb:
        return None
    differing = sum(1 for x, y in zip(sa, sb) if x != y)
    worst = max(abs(x - y) for x, y in zip(sa, sb))
    return '%d of %d samples differ (at most by %d)' % (differing, len(sa), worst)


if __name__ == '__main__':
    if sys.argv[1] == '--ink':
        a, b = (sum(read(path)[4]) for path in sys.argv[2:4])
        print('%.4f' % (a / b if b else (1.0 if a == 0 else float('inf'))))
        sys.exit(0)
    verdict = compare(read(sys.argv[1]), read(sys.argv[2]))
    print(verdict or 'equal')
    sys.exit(1 if verdict else 0)
