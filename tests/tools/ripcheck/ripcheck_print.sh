#!/usr/bin/env bash
# Prints generated PostScript and PDF jobs with ripcheck print (the program's
# own print command, job thread, interpreter, band thread and HP driver) to
# LPT2, which the wine prefix links to a file, then decodes the HP RTL stream
# and checks that its planes are exactly the screened rows the band thread
# handed to the driver (the stream's planes come in the printer's K, C, M, Y
# order). Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

# A program folder whose current printer is an HP plotter on LPT2.
qm_write_hp_printer_list "$WORK/prog"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' >"$WORK/prog/qmmarlo.ini"

cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
<< /PageSize [144 72] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 100 50 rectfill
0 0 1 setrgbcolor 70 5 moveto 140 70 lineto 6 setlinewidth stroke
0 setgray 20 20 moveto 130 60 lineto 4 setlinewidth stroke
0.5 setgray 115 10 20 50 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/job.pdf" "$WORK/job.ps" >/dev/null

# compare SCREENED_PREFIX DECODED_PREFIX: each screened channel is the
# decoded plane of its place in K, C, M, Y, and no plane is blank.
compare() {
  python3 - "$1" "$2" <<'PY'
import sys
def pbm(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    width, height = map(int, size.split())
    return width, height, rest
screened, decoded = sys.argv[1], sys.argv[2]
order = {'k': 0, 'c': 1, 'm': 2, 'y': 3}
bad = 0
for channel, plane in order.items():
    w, h, rows = pbm('%s_%s.pbm' % (screened, channel))
    w2, h2, rows2 = pbm('%s_p1_%d.pbm' % (decoded, plane))
    rb, rb2 = (w + 7) // 8, (w2 + 7) // 8
    cut = b''.join(rows2[r * rb2:r * rb2 + rb] for r in range(h2))
    dots = sum(bin(b).count('1') for b in rows)
    if h2 != h or w2 < w or cut != rows or any(rows2[r * rb2 + rb:(r + 1) * rb2].strip(b'\0') for r in range(h2)):
        print('plane %s differs (%dx%d screened, %dx%d decoded)' % (channel, w, h, w2, h2)); bad = 1
    elif dots == 0:
        print('plane %s is blank' % channel); bad = 1
sys.exit(bad)
PY
}

# check NAME JOB [JOB...]: the last job's planes (a job before it may be
# one that is stopped with --stop-after, printing nothing)
check() {
  local name="$1"
  shift
  rm -f "$WORK"/screened_* "$WORK"/decoded_* "$LINK"
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  if ! wine "$RIPCHECK" print --folder "$WORK/prog" --planes "Z:$WORK/screened" "$@" </dev/null >"$WORK/out.txt" \
      2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  rm -f "$LINK"
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL $name: the stream does not decode"; cat "$WORK/decode.txt"; fail=1; return
  fi
  if ! grep -q "4 plane(s) (declared -4)" "$WORK/decode.txt"; then
    echo "FAIL $name: not a four-plane KCMY raster"; cat "$WORK/decode.txt"; fail=1; return
  fi
  if compare "$WORK/screened" "$WORK/decoded"; then echo "ok   $name"
  else echo "FAIL $name: the stream's planes are not the screened rows"; fail=1; fi
}

check "PostScript job to LPT2" "$WORK/job.ps"
check "PDF job to LPT2" "$WORK/job.pdf"

# Esc 500 ms into a job that never ends: its run ends stopped within a
# second, and the next job of the same program run prints.
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n%%%%EndComments\n{ } loop\n' >"$WORK/loop.ps"
check "a looping job stopped with Esc, then a PostScript job" --stop-after 500 "$WORK/loop.ps" "$WORK/job.ps"
if ms=$(sed -n 's/^stopped: the run ended \([0-9]*\) ms after Esc$/\1/p' "$WORK/out.txt") && [ -n "$ms" ] &&
    [ "$ms" -lt 1000 ]; then echo "ok   the looping job's run ended $ms ms after Esc"
else echo "FAIL the looping job's run did not end stopped within a second"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1; fi

# A port the prefix does not map fails the print with the port message.
rm -f "$LINK"
if wine "$RIPCHECK" print --folder "$WORK/prog" "$WORK/job.ps" </dev/null 2>"$WORK/err.txt"; then
  echo "FAIL unmapped port printed"; fail=1
elif grep -q "Port already open or unavailable" "$WORK/err.txt"; then echo "ok   unmapped port fails with its message"
else echo "FAIL unmapped port message missing"; cat "$WORK/err.txt"; fail=1; fi

exit $fail
