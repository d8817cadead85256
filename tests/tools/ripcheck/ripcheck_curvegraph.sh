#!/usr/bin/env bash
# Curve graphs drawn by `ripcheck curvegraph` in a real window: labelled and
# plain at several sizes, curves with steps, holds, left-out points, half
# scale and power curves. The frame must follow the layout rule (the side
# left beside "100%", the height in the window's proportion, centred above a
# text line) and the curve's pixels inside the frame must lie within one
# pixel of a polyline ImageMagick draws (+antialias) through the vertices the
# drawing rule gives, and the other way round. Rectangles too small for a
# frame draw nothing.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0
RAMP=0,500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,6000,6500,7000,7500,8000,8500,9000,9500,10000
BUMPY=800,900,2500,2600,2600,4100,3900,4800,15001,15001,6100,6500,15001,7000,8800,9000,9100,9500,9300,9900,15001
GAPS=1200,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,15001,9000
while read -r name size options; do
  wine "$RIPCHECK" curvegraph --size "$size" $options "$WORK/$name.bmp" >"$WORK/$name.txt"
  convert "$WORK/$name.bmp" -depth 8 "$WORK/$name.pgm"
  if python3 - "$name" "$size" "$WORK/$name.txt" "$WORK/$name.pgm" "$WORK" $options <<'PY'
import sys, subprocess
name, size, info, pgm, work = sys.argv[1:6]
options = sys.argv[6:]
w, h = map(int, size.split('x'))
lines = dict(l.split(' ', 1) for l in open(info).read().splitlines())
tw, th = map(int, lines['text'].split())
frame = list(map(int, lines['frame'].split()))
plain, half = '--plain' in options, '--half' in options
gamma = int(options[options.index('--gamma') + 1]) if '--gamma' in options else 100
curve = list(map(int, options[options.index('--curve') + 1].split(','))) if '--curve' in options else None

def fail(text):
    print('FAIL %s: %s' % (name, text)); sys.exit(1)

# The frame.
side = min(w - tw - 4, w - th - 4)
if plain:
    expect = [0, 0, w - 1, h - 1]
    if frame != [0, 0, 0, 0]: fail('a plain graph stores no frame')
    frame = expect
elif side <= 0:
    if frame != [0, 0, 0, 0]: fail('a too small rectangle got the frame %s' % frame)
    print('ok %s: nothing drawn' % name); sys.exit(0)
else:
    fh = int(side * h / w + 0.5)
    left = (w - side) // 2
    top = (h - th - fh) // 2
    expect = [left, top, left + side, top + fh]
    if frame != expect: fail('frame %s, the rule gives %s' % (frame, expect))
left, top, right, bottom = frame
fw, fh = right - left, bottom - top
rnd = lambda v: int(v + 0.5) if v >= 0 else int(v - 0.5)

# The vertices of the drawing rule.
scale = 2 if half else 1
gamma_mode = curve is None
def value(k): return curve[k] if curve[k] < 15001 else None
y0 = 0 if gamma_mode or value(0) is None else min(fh, rnd(value(0) * fh * scale / 10000))
vertices = [(left, bottom - y0)]
if not gamma_mode and value(20) is None: curve[20] = 0 if half else 10000
px, py = 0.0, float(y0)
for k in range(1, 100 if gamma_mode else 21):
    if gamma_mode:
        x, y = fw * k / 100, fh * (k / 100) ** (gamma / 100)
    else:
        if value(k) is None: continue
        x, y = fw * k * 5 / 100, value(k) * fh / 10000
    y *= scale
    x = min(x, fw)
    if y > fh: x, y = x * fh / y, fh
    vertices.append((left + rnd(x), bottom - rnd(y)))
    px, py = x, y
if not gamma_mode:
    recorded = [p for p in lines['points'].split() if p != '-']
    ours = ['%d,%d' % v for v in vertices]
    if recorded != ours: fail('recorded points %s, the rule gives %s' % (recorded, ours))

ref = work + '/' + name + '_ref.pgm'
subprocess.run(['convert', '-size', '%dx%d' % (w, h), 'xc:white', '+antialias', '-fill', 'none', '-stroke', 'black',
                '-strokewidth', '1', '-draw', 'polyline ' + ' '.join('%d,%d' % v for v in vertices), '-depth', '8', ref], check=True)
def dark(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pix = parts[4][-width * height:]
    return {(i % width, i // width) for i, v in enumerate(pix) if v < 128}
tick = max(3 if fh < 192 else fh // 64, 3 if fw < 192 else fw // 64) * 2 + 1
def inside(p):
    x, y = p
    return left + tick < x < right and top < y < bottom - tick
# Our pixels inside the frame must be near the polyline; the polyline's
# pixels near ours anywhere (a segment may run along the frame's border).
ours, theirs = dark(pgm), dark(ref)
a = {p for p in ours if inside(p)}
b = {p for p in theirs if inside(p)}
near = lambda p, s: any((p[0] + dx, p[1] + dy) in s for dx in (-1, 0, 1) for dy in (-1, 0, 1))
stray = [p for p in a if not near(p, theirs)]
missing = [p for p in b if not near(p, ours)]
if not a: fail('no curve pixels')
if stray or missing: fail('%d pixels off the polyline %s, %d polyline pixels not drawn %s' % (len(stray), stray[:5], len(missing), missing[:5]))
print('ok %s: frame %s, %d curve pixels on the polyline' % (name, frame, len(a)))
PY
  then :; else fail=1; fi
done <<CASES
ramp 200x160 --curve $RAMP
ramp_wide 420x150 --curve $RAMP
ramp_plain 180x180 --plain --curve $RAMP
bumpy 300x240 --curve $BUMPY
bumpy_plain 260x120 --plain --curve $BUMPY
gaps 200x200 --curve $GAPS
half 240x200 --half --curve $RAMP
gamma 220x180 --gamma 220
gamma_plain 160x200 --plain --gamma 45
gamma_half 200x160 --half
large 640x520 --curve $BUMPY
tiny 8x8 --curve $RAMP
sliver 30x4 --curve $RAMP
CASES
exit $fail
