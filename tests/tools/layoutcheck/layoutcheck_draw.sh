#!/usr/bin/env bash
# The layout drawn by `layoutcheck draw`: three raster jobs (one cropped, one
# scaled, the last current) on a sheet, two jobs in a 3 x 4 grid with ten
# free cells, and three jobs of which two are drawn as the thumbnails of
# their display cache files. The DIB equals a reference this script draws
# from the listed rectangles (solid and dashed frames, dash lengths, pen
# colours, the dashed red page frame), the labels inside each frame are in
# their colour, each thumbnail is its cache file's bitmap point-sampled to
# the drawn size (RMSE under 2 %) with white around it; the layout window of
# the same layout, painted by RepaintLayoutWindow under Xvfb and found by its
# class and title, captured with `import -window root` and cut to its client
# area, equals the DIB pixel for pixel. The pictures are kept in build/shots.
# Argument: the layoutcheck program.
set -euo pipefail
LAYOUTCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
# A display of its own: no window of a test running beside this one can lie
# over the layout window while it is captured.
qm_own_display 800x700
SHOTS="$QM_BUILD_DIR/shots"
mkdir -p "$SHOTS"
convert -size 300x200 xc:'cmyk(0,200,0,0)' -colorspace cmyk -density 100 -units PixelsPerInch "$WORK/a.tif"
convert -size 250x250 gradient: -colorspace cmyk -density 100 -units PixelsPerInch "$WORK/b.tif"
convert -size 400x150 xc:yellow -colorspace cmyk -density 100 -units PixelsPerInch "$WORK/c.tif"
fail=0
for run in "sheet" "grid --grid 3 4" "thumb"; do
  read -r name options <<<"$run"
  jobs=("$WORK/a.tif" "$WORK/b.tif@crop" "$WORK/c.tif@scale")
  [ "$name" = grid ] && jobs=("$WORK/a.tif" "$WORK/c.tif")
  [ "$name" = thumb ] && jobs=("$WORK/a.tif@thumb" "$WORK/b.tif" "$WORK/c.tif@thumb")
  rm -f "$WORK"/*.bmp
  rm -f "$WORK/done" "$WORK/out.txt"
  # shellcheck disable=SC2086
  wine "$LAYOUTCHECK" draw $options --window "Z:$WORK/done" --size 480 600 "Z:$WORK/$name.bmp" "${jobs[@]}" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" &
  pid=$!
  for _ in $(seq 900); do grep -q '^client' "$WORK/out.txt" && break; sleep 0.2; done
  if ! grep -q '^client' "$WORK/out.txt"; then
    echo "FAIL $name: no layout window"; cat "$WORK/out.txt" "$WORK/err.txt"; touch "$WORK/done"; wait $pid || true
    fail=1; continue
  fi
  read -r _ cx cy w h < <(grep '^client' "$WORK/out.txt")
  import -window root "$WORK/$name-screen.png"
  convert "$WORK/$name-screen.png" -crop "${w}x${h}+${cx}+${cy}" +repage "$WORK/$name-window.png"
  touch "$WORK/done"
  wait $pid || { echo "FAIL $name: layoutcheck failed"; cat "$WORK/err.txt"; fail=1; continue; }
  convert "$WORK/$name.bmp" "$WORK/$name.png"
  cp "$WORK/$name.png" "$SHOTS/layout-$name.png"
  cp "$WORK/$name-window.png" "$SHOTS/layout-$name-window.png"
  cp "$WORK/$name-screen.png" "$SHOTS/layout-$name-screen.png"
  if [ "$w $h" != "480 600" ]; then echo "FAIL $name: the window's client is $w x $h"; fail=1; fi
  diff=$(compare -metric AE "$WORK/$name-window.png" "$WORK/$name.png" null: 2>&1 || true)
  if [ "$diff" = 0 ]; then echo "ok   $name: the layout window painted under Xvfb equals the DIB"
  else echo "FAIL $name: the window differs from the DIB in $diff pixels"; fail=1; fi
  convert "$WORK/$name.png" -depth 8 "rgb:$WORK/$name.rgb"
  if python3 - "$WORK/out.txt" "$WORK/$name.rgb" "$name" <<'PY'
import sys
listing, raster, name = sys.argv[1], open(sys.argv[2], 'rb').read(), sys.argv[3]
W, H = 480, 600
colours = {'black': (0, 0, 0), 'blue': (0, 0, 255), 'green': (0, 160, 0), 'red': (255, 0, 0)}
ref = [[(255, 255, 255)] * W for _ in range(H)]
def plot(x, y, c):
    if 0 <= x < W and 0 <= y < H: ref[y][x] = c
def dashed_side(x, y, dx, dy, length, dash, c):
    done, drawing = 0, True
    while done < length:
        piece = min(dash, length - done)
        corner = length - done - piece <= dash // 2
        if corner: piece = length - done
        if drawing or corner:
            for k in range(done, done + piece): plot(x + dx * k, y + dy * k, c)
        done += piece; drawing = not drawing
def frame(l, t, r, b, c, dashed):
    R, B = r - 1, b - 1
    if dashed:
        dashed_side(l, t, 1, 0, R - l, 6, c); dashed_side(R, t, 0, 1, B - t, 6, c)
        dashed_side(R, B, -1, 0, R - l, 6, c); dashed_side(l, B, 0, -1, B - t, 6, c)
    else:
        for x in range(l, r): plot(x, t, c); plot(x, B, c)
        for y in range(t, b): plot(l, y, c); plot(R, y, c)
lines = [l.split() for l in open(listing)]
sheet = [list(map(int, l[1:])) for l in lines if l[0] == 'sheet'][0]
items = [l for l in lines if l[0] == 'window']
thumbs = {int(l[1]): list(map(int, l[2:])) for l in lines if l[0] == 'thumb'}
labels, pictures = [], []
for _, n, kind, label, pen, style, l, t, r, b in items:
    l, t, r, b = map(int, (l, t, r, b))
    frame(l, t, r, b, colours[pen], style == 'dashed')
    if int(n) in thumbs: pictures.append((l + 1, t + 1, r - 1, b - 1, [int(n)] + thumbs[int(n)]))
    else: labels.append((l + 3, t + 3, r - 3, b - 3, label))
mx, my, sw, sl = sheet
frame(mx, my, mx + sw, my + sl, colours['red'], True)
bad = 0
inside = lambda x, y: any(a <= x < c and b <= y < d for a, b, c, d, _ in labels + pictures)
for y in range(H):
    for x in range(W):
        got = tuple(raster[(y * W + x) * 3:(y * W + x) * 3 + 3])
        if inside(x, y): continue
        if got != ref[y][x]:
            if bad < 5: print('%s: pixel %d,%d is %s, the reference %s' % (name, x, y, got, ref[y][x]))
            bad += 1
# Each label is drawn in its colour (smoothed towards white): the channels
# the colour leaves at 0 stay equal, and the label has ink.
for a, b, c, d, label in labels:
    inked = 0
    for y in range(b, d):
        for x in range(a, c):
            r, g, bl = raster[(y * W + x) * 3:(y * W + x) * 3 + 3]
            if (r, g, bl) == (255, 255, 255): continue
            inked += 1
            ok = {'black': r == g == bl, 'red': g == bl and r >= g, 'blue': r == g and bl >= r,
                  'green': r == bl and g >= r}[label]
            if not ok:
                if bad < 5: print('%s: label pixel %d,%d is %s, not %s' % (name, x, y, (r, g, bl), label))
                bad += 1
    if inked < 10:
        print('%s: the %s label at %d,%d has no ink' % (name, label, a, b)); bad += 1
# A thumbnail: the cache file's W x H pixels (red x * 255 / (W - 1), green
# y * 255 / (H - 1) with y the file row, counted from the bottom, blue 128)
# loaded at half size (every second pixel of every second file row), then
# point-sampled to the drawn size; white around it inside the frame.
jobs = {0: (300, 200), 2: (400, 150)}
for (a, b, c, d, (n, l, t, dw, dh, bw, bh)) in pictures:
    JW, JH = jobs[n]
    total, count = 0.0, 0
    for y in range(b, d):
        for x in range(a, c):
            got = raster[(y * W + x) * 3:(y * W + x) * 3 + 3]
            if l <= x < l + dw and t <= y < t + dh:
                sx = (x - l) * bw // dw
                sy = (y - t) * bh // dh
                ox, oy = 2 * sx, 2 * (bh - 1 - sy)
                want = (ox * 255 // (JW - 1), oy * 255 // (JH - 1), 128)
                total += sum((g - w) ** 2 for g, w in zip(got, want)); count += 3
            elif tuple(got) != (255, 255, 255):
                if bad < 5: print('%s: pixel %d,%d beside thumbnail %d is %s' % (name, x, y, n, tuple(got)))
                bad += 1
    rmse = (total / max(count, 1)) ** 0.5 / 255
    print('%s: thumbnail %d drawn %dx%d from %dx%d, RMSE %.4f' % (name, n, dw, dh, bw, bh, rmse))
    if count == 0 or rmse >= 0.02: bad += 1
if name == 'thumb' and len(pictures) != 2:
    print('%s: %d thumbnails drawn, expected 2' % (name, len(pictures))); bad += 1
free = sum(1 for i in items if i[2] == 'cell')
expected_free = {'sheet': 0, 'grid': 10, 'thumb': 0}[name]
if free != expected_free:
    print('%s: %d free cells drawn, expected %d' % (name, free, expected_free)); bad += 1
sys.exit(1 if bad else 0)
PY
  then echo "ok   $name: the DIB equals the reference drawn from $(grep -c '^window' "$WORK/out.txt") rectangles"
  else echo "FAIL $name"; cat "$WORK/out.txt"; fail=1; fi
done

# With the rulers on, the drawing starts after them and equals the DIB drawn
# there; the horizontal ruler counts inches from the sheet's edge: a
# half-length tick at the edge and at each whole inch, none as long at the
# half inches; the vertical ruler likewise down the sheet.
rm -f "$WORK/done" "$WORK/out.txt"
wine "$LAYOUTCHECK" draw --rulers --window "Z:$WORK/done" --size 480 600 "Z:$WORK/rulers.bmp" \
  "$WORK/a.tif" "$WORK/b.tif@crop" "$WORK/c.tif@scale" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" &
pid=$!
for _ in $(seq 900); do grep -q '^client' "$WORK/out.txt" && break; sleep 0.2; done
if ! grep -q '^client' "$WORK/out.txt"; then
  echo "FAIL rulers: no layout window"; cat "$WORK/out.txt" "$WORK/err.txt"; touch "$WORK/done"; wait $pid || true
  exit 1
fi
read -r _ cx cy w h < <(grep '^client' "$WORK/out.txt")
import -window root "$WORK/rulers-screen.png"
convert "$WORK/rulers-screen.png" -crop "${w}x${h}+${cx}+${cy}" +repage "$WORK/rulers-window.png"
touch "$WORK/done"
wait $pid || { echo "FAIL rulers: layoutcheck failed"; cat "$WORK/err.txt"; exit 1; }
convert "$WORK/rulers.bmp" "$WORK/rulers.png"
cp "$WORK/rulers-window.png" "$SHOTS/layout-rulers-window.png"
read -r _ rw rh < <(grep '^rulers' "$WORK/out.txt")
area="$((w - rw))x$((h - rh))+$rw+$rh"
convert "$WORK/rulers-window.png" -crop "$area" +repage "$WORK/rulers-window-drawing.png"
convert "$WORK/rulers.png" -crop "$area" +repage "$WORK/rulers-drawing.png"
diff=$(compare -metric AE "$WORK/rulers-window-drawing.png" "$WORK/rulers-drawing.png" null: 2>&1 || true)
if [ "$diff" = 0 ]; then echo "ok   rulers: the drawing beside the rulers equals the DIB drawn after them"
else echo "FAIL rulers: the drawing beside the rulers differs from the DIB in $diff pixels"; fail=1; fi
convert "$WORK/rulers-window.png" -depth 8 "rgb:$WORK/rulers.rgb"
if python3 - "$WORK/out.txt" "$WORK/rulers.rgb" "$w" "$h" <<'PY'
import sys
lines = [l.split() for l in open(sys.argv[1])]
raster, W, H = open(sys.argv[2], 'rb').read(), int(sys.argv[3]), int(sys.argv[4])
get = lambda kind: [list(map(int, l[1:])) for l in lines if l[0] == kind][0]
mx, my, sw, sl = get('sheet')
rw, rh = get('rulers')
aw, ah = get('area')
dark = lambda x, y: sum(raster[(y * W + x) * 3:(y * W + x) * 3 + 3]) < 200
bad = 0
# The ruler's client: inside a one-pixel border; ticks stand on its far edge.
for axis, edge, size, length, thick in (('horizontal', mx, sw, aw, rh - 2), ('vertical', my, sl, ah, rw - 2)):
    inch = size * 7200.0 / length
    half_row = 1 + thick - thick // 2 + 1  # reached by half-length ticks only
    at = lambda p: dark(p, half_row) if axis == 'horizontal' else dark(half_row, p)
    near = lambda p: any(at(q) for q in (p - 1, p, p + 1))
    wholes = [round(edge + k * inch) for k in range(int(length // 7200) + 1)]
    halves = [round(edge + (k + 0.5) * inch) for k in range(int(length // 7200))]
    for p in wholes:
        if not near(p): print('rulers: no half-length %s tick at %d' % (axis, p)); bad += 1
    for p in halves:
        if at(p): print('rulers: a %s tick at the half inch %d is half-length' % (axis, p)); bad += 1
    print('rulers: %s ruler, %.2f pixels per inch, %d whole inches marked' % (axis, inch, len(wholes)))
sys.exit(1 if bad else 0)
PY
then echo "ok   rulers: both rulers mark the sheet's edge and every inch"
else echo "FAIL rulers: the rulers' ticks"; cat "$WORK/out.txt"; fail=1; fi

# Zoomed three steps up and scrolled a line each way: the sheet is larger
# than the window, which shows both scroll bars; the picture is kept.
rm -f "$WORK/done" "$WORK/out.txt"
wine "$LAYOUTCHECK" draw --rulers --zoom-up 3 --window "Z:$WORK/done" --size 480 600 "Z:$WORK/zoomed.bmp" \
  "$WORK/a.tif" "$WORK/b.tif@crop" "$WORK/c.tif@scale" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" &
pid=$!
for _ in $(seq 900); do grep -q '^client' "$WORK/out.txt" && break; sleep 0.2; done
if grep -q '^client' "$WORK/out.txt"; then
  read -r _ cx cy w h < <(grep '^client' "$WORK/out.txt")
  import -window root "$WORK/zoomed-screen.png"
  convert "$WORK/zoomed-screen.png" -crop "${w}x${h}+${cx}+${cy}" +repage "$SHOTS/layout-zoomed-window.png"
fi
touch "$WORK/done"
wait $pid || { echo "FAIL zoomed: layoutcheck failed"; cat "$WORK/err.txt"; fail=1; }
if grep -Eq '^zoom [0-9]+ offset [1-9][0-9]* [1-9][0-9]* scrollbars 1$' "$WORK/out.txt"; then
  echo "ok   zoomed: $(grep '^zoom' "$WORK/out.txt")"
else echo "FAIL zoomed: the zoomed sheet does not scroll"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1; fi
exit $fail
