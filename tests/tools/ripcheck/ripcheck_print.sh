#!/usr/bin/env bash
# Prints generated PostScript and PDF jobs with ripcheck print (the program's
# own print command, job thread, interpreter, band thread and HP driver) to
# LPT2, which the wine prefix links to a file, then decodes the HP RTL stream
# and checks that its planes are exactly the screened rows the band thread
# handed to the driver (the stream's planes come in the printer's K, C, M, Y
# order); the same for the Zelko printer's raw block. Arguments: the ripcheck
# and rtldecode programs.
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

# check NAME JOB [ARGS...]: prints JOB (after the jobs and options ARGS, which
# may stop a job with --stop-after and print nothing) and checks its planes.
check() {
  local name="$1" job="$2"
  shift 2
  qm_print "$WORK/prog" "$job" "$name" "$@" || { fail=1; return; }
  if ! grep -q "4 plane(s) (declared -4)" "$WORK/decode.txt"; then
    echo "FAIL $name: not a four-plane KCMY raster"; cat "$WORK/decode.txt"; fail=1; return
  fi
  if qm_compare_planes "$WORK/screened" "$WORK/decoded"; then echo "ok   $name"
  else echo "FAIL $name: the stream's planes are not the screened rows"; fail=1; fi
}

check "PostScript job to LPT2" "$WORK/job.ps"
check "PDF job to LPT2" "$WORK/job.pdf"

# The Zelko printer: the rows go raw in one mode-4 block, each widened to a
# multiple of 32 pixels; its planes are the screened rows too.
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Zelko\r\nModel=none\r\nPort=LPT2\r\n' \
  >"$WORK/prog/qmmarlo.qmp"
check "PostScript job to a Zelko printer on LPT2" "$WORK/job.ps"
grep -q "modes 0x10" "$WORK/decode.txt" || { echo "FAIL the Zelko rows are not one raw block"; cat "$WORK/decode.txt"; fail=1; }
qm_write_hp_printer_list "$WORK/prog"

# Esc 500 ms into a job that never ends: its run ends stopped within a
# second, and the next job of the same program run prints.
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n%%%%EndComments\n{ } loop\n' >"$WORK/loop.ps"
check "a looping job stopped with Esc, then a PostScript job" "$WORK/job.ps" --stop-after 500 "$WORK/loop.ps"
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
