#!/usr/bin/env bash
# A stop request ends jobs that never end by themselves: ripcheck render
# --stop-after 500 on an endless loop, endless tail recursion, a PDF whose
# content streams never end (tests/fixtures/make_loop_pdf.py) and a job that
# draws one band and then loops must end stopped within 1.5 s of the pass
# start; a normal job rendered next still equals Ghostscript's rendering.
# Argument: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

printf '%%!PS\n{ } loop\n' >"$WORK/loop.ps"
printf '%%!PS\n/r { r } def r\n' >"$WORK/tail.ps"
printf '%%!PS\n<< /PageSize [72 8] >> setpagedevice 0 0 1 setrgbcolor 0 0 72 8 rectfill showpage\n{ } loop\n' \
  >"$WORK/bandloop.ps"
python3 "$(dirname "$0")/../../fixtures/make_loop_pdf.py" "$WORK/loop.pdf"

# stopped NAME JOB [ripcheck options]
stopped() {
  local name="$1" job="$2"
  shift 2
  local started=$(date +%s%N)
  if ! wine "$RIPCHECK" render --stop-after 500 "$@" "$job" "$WORK/out.pam" >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    echo "FAIL $name: ripcheck failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  local wall=$(( ($(date +%s%N) - started) / 1000000 ))
  local total=$(sed -n 's/^stopped: the pass ended [0-9]* ms after the stop request, \([0-9]*\) ms after it started$/\1/p' \
    "$WORK/out.txt")
  if [ -z "$total" ]; then echo "FAIL $name: not stopped"; cat "$WORK/out.txt"; fail=1
  elif [ "$total" -gt 1500 ]; then echo "FAIL $name: the pass ended $total ms after it started"; fail=1
  else echo "ok   $name: $(sed 's/^stopped: //' "$WORK/out.txt") (ripcheck ran $wall ms)"; fi
}

stopped "an endless loop" "$WORK/loop.ps"
stopped "endless tail recursion" "$WORK/tail.ps"
stopped "an endless loop in a PDF content stream" "$WORK/loop.pdf"
stopped "one band, then a loop" "$WORK/bandloop.ps" --page 2

# A normal job afterwards renders as Ghostscript does.
cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 120 90
%%EndComments
<< /PageSize [120 90] >> setpagedevice
0.6 0.1 0.3 0 setcmykcolor 5 5 110 80 rectfill
0 0 0 1 setcmykcolor newpath 60 45 30 0 360 arc 3 setlinewidth stroke
showpage
PS
gs -q -dSAFER -sDEVICE=pamcmyk32 -r72 -o "$WORK/ref.pam" "$WORK/job.ps" >/dev/null
# the samples of a PAM file, its header dropped
samples() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.stdout.buffer.write(d[d.index(b"ENDHDR\n") + 7:])' "$1"; }
if wine "$RIPCHECK" render "$WORK/job.ps" "$WORK/got.pam" 2>"$WORK/err.txt" &&
    cmp -s <(samples "$WORK/ref.pam") <(samples "$WORK/got.pam"); then
  echo "ok   a normal job after them equals Ghostscript's rendering"
else echo "FAIL a normal job after them differs from Ghostscript's rendering"; cat "$WORK/err.txt"; fail=1; fi

exit $fail
