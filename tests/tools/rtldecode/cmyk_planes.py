# cmyk_planes.py PAM PREFIX: the inked pixels of each channel of a
# Ghostscript pamcmyk32 rendering equal the dots of the decoded planes
# PREFIX_<plane>.pbm (planes black, cyan, magenta, yellow) once the printable
# area's offset (the first inked row and column) is taken off. For pages of
# 0 % and 100 % inks only, whose dots every screen prints alike.
import sys


def tokens(data, n):
    at, out = 0, []
    while len(out) < n:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        out.append(data[at:end])
        at = end
    return out, at + 1


def pbm_dots(path):
    data = open(path, 'rb').read()
    (magic, w, h), at = tokens(data, 3)
    if magic != b'P4':
        sys.exit('%s is no PBM' % path)
    w, h = int(w), int(h)
    row = (w + 7) // 8
    return {(x, y) for y in range(h) for b in range(row) if data[at + y * row + b]
            for x in range(b * 8, min(w, b * 8 + 8)) if data[at + y * row + b] >> (7 - x % 8) & 1}


data = open(sys.argv[1], 'rb').read()
end = data.index(b'ENDHDR\n') + 7
fields = dict(line.split(b' ', 1) for line in data[3:end - 8].split(b'\n'))
w, h = int(fields[b'WIDTH']), int(fields[b'HEIGHT'])
if int(fields[b'DEPTH']) != 4:
    sys.exit('not a CMYK rendering')
pixels = data[end:]
rendered = [set() for _ in range(4)]
for i in range(w * h):
    sample = pixels[4 * i:4 * i + 4]
    if any(sample):
        for c in range(4):
            if sample[c] >= 128:
                rendered[c].add((i % w, i // w))
decoded = [pbm_dots('%s_%d.pbm' % (sys.argv[2], plane)) for plane in (1, 2, 3, 0)]
inked, dotted = set().union(*rendered), set().union(*decoded)
if not inked or not dotted:
    sys.exit('no ink rendered or decoded')
dx = min(x for x, _ in dotted) - min(x for x, _ in inked)
dy = min(y for _, y in dotted) - min(y for _, y in inked)
bad = 0
for c, name in enumerate('CMYK'):
    moved = {(x + dx, y + dy) for x, y in rendered[c]}
    if moved == decoded[c]:
        print('%s: %d dots' % (name, len(moved)))
        continue
    bad = 1
    print('%s: %d dots rendered, %d decoded' % (name, len(moved), len(decoded[c])))
    for dots, what in ((moved - decoded[c], 'missing'), (decoded[c] - moved, 'extra')):
        if dots:
            print('  %d %s, rows %d-%d' % (len(dots), what, min(y for _, y in dots), max(y for _, y in dots)))
sys.exit(bad)
