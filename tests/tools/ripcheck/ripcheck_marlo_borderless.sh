#!/usr/bin/env bash
# Borderless printing on a Marlo L45 (a model that has it), on the settings a
# first start writes with the L45 on LPT2 at 360 x 360 dpi and its borderless
# choice on:
# - one job alone: the messages window says "Borderless printing in effect",
#   the remote block asks for borderless printing, and the page is the job
#   grown by 213 / 360 in on the left and right and 238 / 360 in at the top
#   and bottom: its planes are inked where Ghostscript's rendering of the job
#   at the resolutions those scales give has ink (solid inks);
# - two jobs on one layout: "Borderless printing is inhibited!", the remote
#   block asks for margins, and the images keep their size.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_first_start_folder "$WORK/prog" "$RIPCHECK"
qm_write_marlo_l45_list "$WORK/prog"
# The L45 at 360 x 360 dpi, normal dots, no microweave, four inks, borderless.
sed -i 's/^MarloL45Selections=.*/MarloL45Selections=360 x 360 single dot,Normal dot,Off,4 colors,0,0,1,0,0\r/' \
  "$WORK/prog/qmmarlo.ini"
grep -q '^MarloL45Selections=360 x 360 single dot,.*,1,0,0' "$WORK/prog/qmmarlo.ini" || bad "the first start wrote no L45 selections"
qm_roll_36in "$WORK/prog"

# Solid inks only: every pixel of a box is a dot of its ink.
cat >"$WORK/job.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
0 0 0 1 setcmykcolor 0 0 144 72 rectfill
1 0 0 0 setcmykcolor 10 8 50 40 rectfill
0 1 0 0 setcmykcolor 70 30 60 34 rectfill
showpage
PS
cp "$WORK/job.eps" "$WORK/second.eps"

# print NAME STREAM JOB...: the jobs printed to LPT2 into STREAM, decoded
# into $WORK/STREAM-name_<plane>.pbm; the messages in $WORK/out.txt.
print() {
  local name="$1" stream="$2" status=0
  shift 2
  rm -f "$LINK"
  : >"$WORK/$stream"
  ln -s "$WORK/$stream" "$LINK"
  timeout 300 wine "$RIPCHECK" print --verbose --folder "$WORK/prog" "$@" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    status=$?
  rm -f "$LINK"
  if [ $status -ne 0 ]; then bad "$name: the print failed ($status)"; cat "$WORK/out.txt" "$WORK/err.txt"; return 1; fi
  if ! wine "$RTLDECODE" --marlo "Z:$WORK/$stream" "Z:$WORK/$stream" </dev/null >"$WORK/decode.txt" 2>&1; then
    bad "$name: the stream does not decode"; cat "$WORK/decode.txt"; return 1
  fi
}

# planes NAME STREAM DPIX DPIY: the stream's K, C, M, Y planes are inked where
# Ghostscript's rendering of the job at DPIX x DPIY has ink.
planes() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pamcmyk32 -r"$3x$4" -sOutputFile="$WORK/gs.pam" "$WORK/job.eps"
  python3 - "$WORK/gs.pam" "$WORK/$2" <<'PY'
import sys
def pam(path):
    raw = open(path, 'rb').read()
    head, body = raw.split(b'ENDHDR\n', 1)
    fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    return int(fields[b'WIDTH']), int(fields[b'HEIGHT']), body
def pbm(path):
    magic, size, body = open(path, 'rb').read().split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, body
w, h, inks = pam(sys.argv[1])
bad = []
def box(points):
    return (min(x for x, _ in points), min(y for _, y in points), max(x for x, _ in points),
            max(y for _, y in points)) if points else None
for plane, channel in [(0, 3), (1, 0), (2, 1), (3, 2)]:
    pw, ph, dots = pbm('%s_%d.pbm' % (sys.argv[2], plane))
    rb = (pw + 7) // 8
    want = {(x, y) for y in range(h) for x in range(w) if inks[(y * w + x) * 4 + channel]}
    got = {(x, y) for y in range(ph) for x in range(pw) if dots[y * rb + x // 8] >> (7 - x % 8) & 1}
    # The settings' colour management leaves a solid ink a little short of
    # every dot: the dots lie where the ink is, and cover nearly all of it.
    if box(got) != box(want) or got - want or len(got) < 0.99 * len(want):
        bad.append('plane %d: dots in %s (%d, %d outside the ink), the rendering\'s ink in %s (%d)'
                   % (plane, box(got), len(got), len(got - want), box(want), len(want)))
if bad:
    sys.exit('; '.join(bad))
print('%d x %d' % (w, h))
PY
}

# remote NAME STREAM BORDERLESS: the remote block's border packets.
remote() {
  python3 - "$WORK/$2" "$3" <<'PY'
import sys
data, on = open(sys.argv[1], 'rb').read(), sys.argv[2] == '1'
want = (b'SN\x03\x00\x00\x09\x00SN\x03\x00\x00\x84\x02FP\x03\x00\x00\xd5\xff' if on else
        b'SN\x03\x00\x00\x08\x00SN\x03\x00\x00\x84\x00FP\x03\x00\x00\x00\x00')
sys.exit(0 if want in data[:300] else 'no %s in the remote block' % want.hex(' '))
PY
}

# The scales the overscan gives at 360 dpi: (360 x 2h / 360 + size) / size.
scale() { python3 -c "import math; s = math.trunc(($1 * 2 + $2) / $2 * 100000); print(s // 10 + (s % 10 >= 5))"; }
sx=$(scale 213 720) sy=$(scale 238 360)
# The interpreter renders a scaled job at the resolution scaled.
dpix=$(python3 -c "print(round(360 * $sx / 10000))") dpiy=$(python3 -c "print(round(360 * $sy / 10000))")

if print "one job" one.prn "$WORK/job.eps"; then
  grep -qF "Borderless printing in effect" "$WORK/err.txt" && ok "one job: the messages say borderless printing is in effect" ||
    { bad "one job: no borderless message"; cat "$WORK/out.txt"; }
  verdict="$(remote "one job" one.prn 1 2>&1)" && ok "one job: the remote block asks for borderless printing" ||
    bad "one job: $verdict"
  if verdict="$(planes "one job" one.prn "$dpix" "$dpiy" 2>&1)"; then
    ok "one job: its planes are the job rendered at ${dpix} x ${dpiy} dpi (scales $sx, $sy: $verdict)"
  else bad "one job (scales $sx, $sy, ${dpix} x ${dpiy} dpi): $verdict"; fi
fi

# Two jobs on one layout print with margins, at their own size.
if print "two jobs" two.prn --layout "$WORK/job.eps" "$WORK/second.eps"; then
  grep -qF "Borderless printing is inhibited!" "$WORK/err.txt" && ok "two jobs: borderless printing is inhibited" ||
    { bad "two jobs: no inhibited message"; cat "$WORK/out.txt"; }
  verdict="$(remote "two jobs" two.prn 0 2>&1)" && ok "two jobs: the remote block asks for margins" || bad "two jobs: $verdict"
  # Two 2 x 1 in images side by side at 360 dpi.
  grep -q '^marlo: 1440 x 360 pixels' "$WORK/decode.txt" && ok "two jobs: the images keep their size" ||
    { bad "two jobs: the page is not 1440 x 360"; cat "$WORK/decode.txt"; }
fi
exit $fail
