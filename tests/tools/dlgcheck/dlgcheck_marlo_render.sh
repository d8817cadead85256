#!/usr/bin/env bash
# A Marlo printer made through the windows of the running program and
# rendered on the settings they left: a first start without printers opens
# the add sheet, where an L45 is added; the folder's L45 selections are then
# set to 1440 x 720 and the Printer Settings sheet's Marlo page turns
# bidirectional printing on and picks a microweave. The job's inks
# (dlgcheck's render step) have the size of Ghostscript's rendering of the
# job at 1440 x 720 dpi, and the settings file keeps the page's choices. The
# printer is defined on a raw Windows printer of the prefix.
# The job is then printed twice: as the folder stands, whose output type is
# a TIFF file, it becomes a TIFF file named by the template in the output
# folder; after the Output Options turn output to the printer it arrives
# through wine's spooler as the L45's stream, with the graphics set-up of
# 1440 x 720 dpi, the bidirectional mode and the microweave the page chose,
# and every plane inked where the render's ink is.
# Arguments: the dlgcheck and rtldecode programs.
set -euo pipefail
DLGCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
PROG="$WORK/prog"
RAW="QM Marlo Raw"
trap 'wine "$DLGCHECK" rawprinter remove "$RAW" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
fail=0

wine "$DLGCHECK" rawprinter add "$RAW" "QMMARLORAW:" "$WORK/raw.out" || bad "the raw printer"
timeout 120 wine "$DLGCHECK" set --folder "$PROG" --startup text:5026=M45 select:5028=1 "pick:5029=$RAW" click:5030 ok \
  >"$WORK/add.txt" 2>&1 || { bad "the start-up add sheet"; cat "$WORK/add.txt"; }
grep -q $'^Model=Marlo SPL45\r$' "$PROG/qmmarlo.qmp" || { bad "no L45 definition"; cat "$PROG/qmmarlo.qmp"; }
grep -q "^Port=$RAW"$'\r$' "$PROG/qmmarlo.qmp" || { bad "the L45 is not on the raw printer"; cat "$PROG/qmmarlo.qmp"; }
grep -q $'^QMPName=M45\r$' "$PROG/qmmarlo.ini" || bad "M45 is not the current printer"
sed -i 's/^MarloL45Selections=[^,]*,/MarloL45Selections=1440 x 720 variable dot,/' "$PROG/qmmarlo.ini"

cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
0 0 0 1 setcmykcolor 6 6 30 24 rectfill
1 0 0 0 setcmykcolor 40 4 28 28 rectfill
showpage
PS
timeout 300 wine "$DLGCHECK" set --folder "$PROG" --command 24 page:1 click:918 select:927=1 states ok \
  "render:$WORK/job.ps=$WORK/m.pam" >"$WORK/render.txt" 2>&1 || { bad "the render run"; cat "$WORK/render.txt"; }
grep '^render: ' "$WORK/render.txt" || true
weave="$(grep '^control 927: ' "$WORK/render.txt" | sed 's/^control 927: //')"
[ -n "$weave" ] || bad "the Marlo page shows no microweave"

gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pamcmyk32 -r1440x720 -sOutputFile="$WORK/gs.pam" "$WORK/job.ps"
size() { sed -n '2,3p' "$1" | awk '{print $2}' | paste -sd' '; }
if [ ! -f "$WORK/m.pam" ]; then bad "no inks written"
elif [ "$(size "$WORK/m.pam")" != "$(size "$WORK/gs.pam")" ]; then
  bad "the inks are $(size "$WORK/m.pam"), Ghostscript's page at 1440 x 720 $(size "$WORK/gs.pam")"
else echo "ok   the inks have the size of the page at 1440 x 720 ($(size "$WORK/m.pam"))"; fi

line="$(grep '^MarloL45Selections=' "$PROG/qmmarlo.ini" | tr -d '\r')"
echo "$line"
IFS=, read -r res dot w inks bidi rest <<<"${line#MarloL45Selections=}"
[ "$res" = "1440 x 720 variable dot" ] || bad "the resolution became '$res'"
[ "$w" = "$weave" ] || bad "the microweave kept is '$w', the page showed '$weave'"
[ "$bidi" = 1 ] || bad "bidirectional printing is '$bidi', not on"
[ $fail -ne 0 ] || echo "ok   the settings file keeps the Marlo page's choices"

# The first start's output type is a TIFF file, kept in the output folder.
grep -q $'^OutputType=tiff\r$' "$PROG/qmmarlo.ini" || bad "the folder's output type is not a TIFF file"
timeout 300 wine "$DLGCHECK" set --folder "$PROG" "print:$WORK/job.ps" >"$WORK/tiff.txt" 2>&1 ||
  { bad "the print to a TIFF file"; cat "$WORK/tiff.txt"; }
if grep '^box ' "$WORK/tiff.txt"; then bad "boxes met printing to a TIFF file"; fi
tiff="$(find "$PROG/temp" -maxdepth 1 -iname 'job.tif' | head -1)"
if [ -z "$tiff" ]; then bad "no TIFF file in the output folder"; ls -l "$PROG/temp"
elif [ "$(identify -format '%w %h %[colorspace]' "$tiff" 2>/dev/null)" != "1440 360 CMYK" ]; then
  bad "the TIFF file is $(identify -format '%w %h %[colorspace]' "$tiff"), a CMYK page of 1440 360 expected"
else echo "ok   printed as the folder stands, the job became $(basename "$tiff") of 1440 x 360 CMYK"; fi
[ -s "$WORK/raw.out" ] && bad "the TIFF print reached the raw printer"

# Output to the printer: the job goes to the raw printer as the L45's stream.
timeout 300 wine "$DLGCHECK" set --folder "$PROG" --command 21 click:334 ok "print:$WORK/job.ps" \
  >"$WORK/print.txt" 2>&1 || { bad "the print to the raw printer"; cat "$WORK/print.txt"; }
if grep '^box ' "$WORK/print.txt"; then bad "boxes met printing to the raw printer"; fi
grep -q $'^OutputType=printer\r$' "$PROG/qmmarlo.ini" || bad "the output type did not become the printer"
for i in $(seq 120); do [ -s "$WORK/raw.out" ] && break; sleep 0.5; done
[ -s "$WORK/raw.out" ] || bad "nothing reached the raw printer"
wine "$RTLDECODE" --marlo "Z:$WORK/raw.out" "Z:$WORK/dec" </dev/null >"$WORK/dec.txt" 2>&1 ||
  { bad "the raw printer's stream does not decode"; cat "$WORK/dec.txt"; }
cat "$WORK/dec.txt"

# The L45 is a job-packet model of base 2880: at 1440 x 720 ESC "(U" gives
# 2880 / 720 twice, 2880 / 1440 and the base, ESC "(D" the base, 2880 / 720
# and 2880 / 1440; ESC "U" 0 prints both ways; its three-byte ESC "(i" keeps
# "8 Pass" (6) and sends 1 for any other microweave.
case "$weave" in "8 Pass") code=06 ;; *) code=01 ;; esac
python3 - "$WORK" "$code" <<'PY' || fail=1
import sys
work, code = sys.argv[1], int(sys.argv[2], 16)
data = open(work + '/raw.out', 'rb').read()
bad = 0
start = data.find(b'\x1b(G')
setup = data[start:start + 80] if start >= 0 else b''
for name, command in [('ESC "(U"', b'\x1b(U\x05\x00\x04\x04\x02\x40\x0b'),
                      ('ESC "(D"', b'\x1b(D\x04\x00\x40\x0b\x04\x02'),
                      ('ESC "U" (bidirectional)', b'\x1bU\x00'),
                      ('ESC "(i" (microweave)', b'\x1b(i\x03\x00' + bytes([code, 0, 0]))]:
    if command not in setup:
        print('FAIL: the graphics set-up has no %s %s: %s' % (name, command[1:].hex(' '), setup.hex(' ')))
        bad = 1
if not bad:
    print('ok   the graphics set-up is 1440 x 720 dpi of base 2880, bidirectional, microweave code %d' % code)

def pam(path):
    raw = open(path, 'rb').read()
    head, body = raw.split(b'ENDHDR\n', 1)
    fields = dict(line.split(b' ', 1) for line in head.split(b'\n')[1:] if b' ' in line)
    size = 2 if int(fields[b'MAXVAL']) > 255 else 1
    w, h, depth = int(fields[b'WIDTH']), int(fields[b'HEIGHT']), int(fields[b'DEPTH'])
    samples = [int.from_bytes(body[i:i + size], 'big') for i in range(0, w * h * depth * size, size)]
    return w, h, depth, samples

def pbm(path):
    raw = open(path, 'rb').read()
    magic, size, body = raw.split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, body

# Where each ink is: the render's inks above 0, the stream's dots. The dots
# are two bits each (variable dots), so a pixel is inked when either is set.
w, h, depth, inks = pam(work + '/m.pam')
def box(points):
    return (min(x for x, _ in points), min(y for _, y in points),
            max(x for x, _ in points), max(y for _, y in points)) if points else None
rendered = [box([(x, y) for y in range(h) for x in range(w) if inks[(y * w + x) * depth + c]])
            for c in range(depth)]
printed = []
for plane in range(4):
    pw, ph, dots = pbm('%s/dec_%d.pbm' % (work, plane))
    rb = (pw + 7) // 8
    bit = lambda x, y: dots[y * rb + x // 8] >> (7 - x % 8) & 1
    points = [(x // 2, y) for y in range(ph) for x in range(0, pw, 2) if bit(x, y) or bit(x + 1, y)]
    printed.append((box(points), len(points), pw, ph))
print('rendered inks', rendered)
print('printed planes', printed)
# The stream's planes (by colour code) are black, cyan, magenta and yellow;
# the render's channels cyan, magenta, yellow and black.
ok = True
for plane, channel, name in [(0, 3, 'black'), (1, 0, 'cyan'), (2, 1, 'magenta'), (3, 2, 'yellow')]:
    got, count, pw, ph = printed[plane]
    want = rendered[channel]
    if (pw, ph) != (2 * w, h):
        print('FAIL: the %s plane is %d x %d dots, %d x %d expected' % (name, pw, ph, 2 * w, h)); ok = False
    elif got != want:
        print('FAIL: the %s plane is inked in %s, the render\'s %s ink in %s' % (name, got, name, want)); ok = False
    elif want and count != (want[2] - want[0] + 1) * (want[3] - want[1] + 1):
        print('FAIL: the %s plane has %d pixels inked, its solid box %s more' % (name, count, want)); ok = False
if ok:
    print('ok   every plane of the stream is inked where the render\'s ink is, solid as the job\'s boxes')
sys.exit(bad or not ok)
PY
exit $fail
