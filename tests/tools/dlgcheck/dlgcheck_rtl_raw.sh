#!/usr/bin/env bash
# An HP plotter definition moved onto a raw Windows printer and set through
# the windows of the running program: the edit sheet (command 40) gives the
# definition on LPT2 the raw printer's port, the Printer Settings sheet turns
# mirroring on and places the page at the upper left, 1 in right and 0.5 in
# down; the job then prints through the raw printer (wine's spooler pipes it
# into a file). The definition keeps its maker and model; the stream opens
# with the HP PJL header, and its planes are the planes of the same job
# printed before on LPT2, mirrored left to right and moved by the offsets at
# the stream's resolution. Arguments: the dlgcheck and rtldecode programs.
set -euo pipefail
DLGCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
PROG="$WORK/prog"
RAW="QM RTL Raw"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
qm_write_hp_printer_list "$PROG"
ln -s "$WORK/lpt2.out" "$LINK"
: >"$WORK/lpt2.out"
trap 'wine "$DLGCHECK" rawprinter remove "$RAW" >/dev/null 2>&1 || true; rm -f "$LINK"; rm -rf "$WORK"' EXIT
fail=0

for i in 1 2; do timeout 60 wine "$DLGCHECK" set --folder "$PROG" --command 24 cancel >/dev/null 2>&1; done
sed -i 's/^OutputType=.*/OutputType=printer\r/; s/^QMPName=.*/QMPName=Proofer\r/' "$PROG/qmmarlo.ini"
cat >"$WORK/job.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 108 54
0 0 0 1 setcmykcolor 6 6 30 40 rectfill
1 0 0 0 setcmykcolor 44 4 20 46 rectfill
0 1 0 0 setcmykcolor 70 10 30 30 rectfill
0 0 1 0 setcmykcolor 80 40 24 10 rectfill
showpage
PS

# The job on LPT2 as the folder stands.
timeout 300 wine "$DLGCHECK" set --folder "$PROG" "print:$WORK/job.eps" >"$WORK/first.txt" 2>&1 ||
  { bad "the first print"; cat "$WORK/first.txt"; }
wine "$RTLDECODE" "Z:$WORK/lpt2.out" "Z:$WORK/before" </dev/null >"$WORK/before.txt" 2>&1 ||
  { bad "the LPT2 stream does not decode"; cat "$WORK/before.txt"; }

wine "$DLGCHECK" rawprinter add "$RAW" "QMRTLRAW:" "$WORK/raw.out" || bad "the raw printer"
timeout 300 wine "$DLGCHECK" set --folder "$PROG" --command 40 pick:5026=Proofer "pick:5029=$RAW" click:5030 ok \
  command:24 click:248 click:286 click:288 select:239=2 text:233=1 text:234=0.5 ok "print:$WORK/job.eps" \
  >"$WORK/second.txt" 2>&1 || { bad "the edit, the settings and the print"; cat "$WORK/second.txt"; }
if grep '^box ' "$WORK/second.txt"; then bad "boxes met"; fi
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=HP\r\nModel=1000 series\r\nPort=%s\r\n' "$RAW" >"$WORK/expected.qmp"
cmp -s "$WORK/expected.qmp" "$PROG/qmmarlo.qmp" || { bad "the definition after the edit"; od -c "$PROG/qmmarlo.qmp" | head; }
for i in $(seq 60); do [ -s "$WORK/raw.out" ] && break; sleep 0.5; done
if [ ! -s "$WORK/raw.out" ]; then bad "nothing reached the raw printer"
elif ! head -c 200 "$WORK/raw.out" | grep -aq '@PJL'; then bad "the raw printer's stream has no PJL header"
else echo "ok   the job printed through the raw printer with the HP PJL header"; fi
wine "$RTLDECODE" "Z:$WORK/raw.out" "Z:$WORK/after" </dev/null >"$WORK/after.txt" 2>&1 ||
  { bad "the raw printer's stream does not decode"; cat "$WORK/after.txt"; }
cat "$WORK/before.txt" "$WORK/after.txt"

# The screens start at the page's origin, so the dots of the mirrored and
# moved page are not those of the first one turned: each plane's inked box
# is the first print's box mirrored about the page width and moved by
# 300 x 150 dots (1 in, 0.5 in at 300 dpi; the left offset as whole blank
# bytes), within a screen cell, and it
# holds as many dots within 0.2 %.
python3 - "$WORK" <<'PY' || fail=1
import re, sys
work = sys.argv[1]
def page(name):
    text = open('%s/%s.txt' % (work, name)).read()
    m = re.search(r'page 1: (\d+) x (\d+) pixels.*?width (\d+), (\d+) dpi.*?(\d+) skipped', text)
    return [int(v) for v in m.groups()] if m else None
def dots(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    w, h = map(int, size.split())
    rb = (w + 7) // 8
    return [(x, y) for y in range(h) for x in range(w) if rest[y * rb + x // 8] >> (7 - x % 8) & 1]
before, after = page('before'), page('after')
if not before or not after:
    print('the decoder gave no page'); sys.exit(1)
width, dpi = before[2], before[3]
# The left offset goes out as whole blank bytes: 300 dots become 304.
dx, dy = (dpi + 7) // 8 * 8, dpi // 2
if after[2] != width + dpi or after[4] != dy or after[3] != dpi:
    print('the page is %d wide with %d rows skipped, %d + %d and %d expected' % (after[2], after[4], width, dx, dy))
    sys.exit(1)
bad = 0
for plane, name in enumerate('KCMY'):
    b, a = dots('%s/before_p1_%d.pbm' % (work, plane)), dots('%s/after_p1_%d.pbm' % (work, plane))
    if not b or not a:
        print('plane %s: no dots' % name); bad = 1; continue
    box = lambda d: (min(x for x, _ in d), min(y for _, y in d), max(x for x, _ in d), max(y for _, y in d))
    x0, y0, x1, y1 = box(b)
    want = (width - 1 - x1 + dx, y0 + dy, width - 1 - x0 + dx, y1 + dy)
    got = box(a)
    if any(abs(g - w) > 2 for g, w in zip(got, want)) or abs(len(a) - len(b)) > len(b) // 500:
        print('plane %s: box %s with %d dots, %s with %d expected' % (name, got, len(a), want, len(b))); bad = 1
if not bad:
    print('ok   every plane is the first print mirrored and moved 1 in right and 0.5 in down')
sys.exit(bad)
PY
exit $fail
