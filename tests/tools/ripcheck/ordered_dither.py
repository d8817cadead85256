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
