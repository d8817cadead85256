"""The printed planes a page gives with the ordered dither of the "draft"
finish, screened from the page origin, for the print checks: the dither
matrix read from the screening code, PAM and PBM files, and one screened row
packed as a PBM row."""
import re

# 1 where a sample exceeds the threshold; the weight of bit k of a byte.
_ABOVE = [bytes(1 if v > t else 0 for v in range(256)) for t in range(256)]
_WEIGHT = [bytes([0, 0x80 >> k]) + bytes(254) for k in range(8)]


def load_matrix(screening):
    text = open(screening).read()
    body = text[text.index('gOrderedDitherMatrix[16][16]'):]
    body = body[body.index('{') + 1:body.index('};')]
    matrix = [list(map(int, re.findall(r'\d+', row))) for row in re.findall(r'\{([^{}]*)\}', body)]
    assert len(matrix) == 16 and all(len(r) == 16 for r in matrix)
    return matrix


def pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    return int(head[b'WIDTH']), int(head[b'HEIGHT']), data[end:]


def pbm(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, rest


def pnm(path):
    """A PBM (P4) or PGM (P5) file, comments allowed: width, height and one
    sample a pixel (P4: 1 for a set bit)."""
    data, fields, at = open(path, 'rb').read(), [], 2
    while len(fields) < (2 if data.startswith(b'P4') else 3):
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    w, h, raw = fields[0], fields[1], data[at + 1:]
    if data.startswith(b'P4'):
        rb = (w + 7) // 8
        return w, h, bytes(raw[(i // w) * rb + i % w // 8] >> (7 - i % w % 8) & 1 for i in range(w * h))
    return w, h, raw[:w * h]


def screen_row(samples, y, matrix, row_bytes):
    """samples: one channel of one row (one byte per pixel, page x from 0);
    the row's printed bits packed into row_bytes bytes."""
    thresholds = matrix[y & 15]
    width = len(samples)
    bits = bytearray(row_bytes * 8)
    for j in range(16):
        bits[j:width:16] = samples[j::16].translate(_ABOVE[thresholds[j]])
    packed = 0
    for k in range(8):
        packed |= int.from_bytes(bits[k::8].translate(_WEIGHT[k]), 'big')
    return packed.to_bytes(row_bytes, 'big')


def check_composition(items_file, composed_pam, decoded_prefix, screening, expected_items):
    """The decoded planes decoded_prefix_p1_N.pbm (K, C, M, Y) of a printed
    layout page against layoutcheck's composition of its items, screened with
    the ordered dither from the page origin, bit for bit. items_file lists
    the placed items ("item X Y ..."). A list of failures, empty when equal."""
    matrix = load_matrix(screening)
    items = [list(map(int, l.split()[1:])) for l in open(items_file) if l.startswith('item')]
    if len(items) != expected_items:
        return ['%d placed items expected: %s' % (expected_items, items)]
    if len({tuple(i[:2]) for i in items}) != len(items):
        return ['the items share a place: %s' % items]
    cw, ch, composed = pam(composed_pam)
    planes = [pbm('%s_p1_%d.pbm' % (decoded_prefix, p)) for p in range(4)]
    w, h = planes[0][0], planes[0][1]
    rb = (w + 7) // 8
    if cw > w or ch > h:
        return ['composed page %dx%d larger than the printed %dx%d' % (cw, ch, w, h)]
    order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane -> CMYK sample
    failures = []
    for p in range(4):
        expect = bytearray(rb * h)
        for y in range(ch):
            row = composed[y * cw * 4:(y + 1) * cw * 4]
            expect[y * rb:y * rb + rb] = screen_row(row[order[p]::4], y, matrix, rb)
        got = planes[p][2][:rb * h]
        if bytes(expect) != bytes(got):
            i = next(i for i in range(rb * h) if got[i] != expect[i])
            failures.append('plane %d differs first at row %d byte %d: got %02x expected %02x'
                            % (p, i // rb, i % rb, got[i], expect[i]))
        elif not any(got):
            failures.append('plane %d is blank' % p)
    return failures


if __name__ == '__main__':
    # ordered_dither.py composition ITEMS COMPOSED.pam DECODED_PREFIX SCREENING.cpp COUNT
    import sys
    if len(sys.argv) != 7 or sys.argv[1] != 'composition':
        sys.exit('usage: ordered_dither.py composition ITEMS COMPOSED.pam DECODED_PREFIX SCREENING.cpp COUNT')
    problems = check_composition(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]))
    for line in problems:
        print(line)
    sys.exit(1 if problems else 0)
