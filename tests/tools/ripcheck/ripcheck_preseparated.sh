#!/usr/bin/env bash
# Pre-separated PostScript jobs: every page a plate, announced by a
# "%%PlateColor:" comment after its "%%Page:" line, as page-layout programs
# write separations. The pages are Ghostscript's ps2write output of a
# four-page job (one plate's drawing per page), the plate comments written
# in as DSC says. The job prints once, as the composite of its plates:
# through --stage inks each process ink equals Ghostscript's own grey
# rendering of its page (as ink: 255 - grey), with fast separations off and
# on. A page whose colour is neither an ink nor a spot colour prints nothing;
# the job's other plates print as before.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_plain_inks_folder "$WORK/prog" '[Misc]' 'FastSeparations=0' '[JAWS]' 'TemporaryDirectory='

# Each page: solid and half-tone fills and a grey image, each plate on its
# own part of the page.
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 72' '%%Pages: 4' '%%EndComments'
  x=4
  for name in Cyan Magenta Yellow Black; do
    cat <<PS
%%Page: $name $x
1 setgray 0 0 144 72 rectfill
0 setgray $x 4 20 30 rectfill
0.5 setgray $x 40 20 20 rectfill
gsave $((x + 2)) 64 translate 16 6 scale 4 2 8 [4 0 0 2 0 0] {<00407fff 20a0c0e0>} image grestore
showpage
PS
    x=$((x + 24))
  done
  echo '%%EOF'
} >"$WORK/pages.ps"
gs -q -dSAFER -sDEVICE=ps2write -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA \
  -o "$WORK/written.ps" "$WORK/pages.ps"
gs -q -dSAFER -sDEVICE=pgmraw -r72 -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA \
  -o "$WORK/page%d.pgm" "$WORK/written.ps"

# The separations: every page of document page 1, its plate named after it.
# (second file: the yellow page's colour is one nothing knows)
python3 - "$WORK" <<'PY'
import re, sys
work = sys.argv[1]
data = open(work + '/written.ps', 'rb').read()
if data.count(b'%%Page: ') != 4:
    sys.exit('ps2write wrote %d pages' % data.count(b'%%Page: '))
def plates(names):
    return re.sub(rb'%%Page: (\d+) (\d+)',
                  lambda m: b'%%Page: 1 ' + m.group(2) + b'\n%%PlateColor: ' + names[int(m.group(2)) - 1], data)
open(work + '/job.ps', 'wb').write(plates([b'Cyan', b'Magenta', b'Yellow', b'Black']))
open(work + '/unknown.ps', 'wb').write(plates([b'Cyan', b'Magenta', b'Quill Nonesuch 9', b'Black']))
PY

check() { # PAM, then the pages that print (C M Y K: 1 or 0)
  qm_raster "$1" >"$WORK/inks.raw"
  for c in 1 2 3 4; do qm_raster "$WORK/page$c.pgm" >"$WORK/page$c.raw"; done
  shift
  python3 - "$WORK" "$@" <<'PY'
import sys
work, wanted = sys.argv[1], [int(v) for v in sys.argv[2:6]]
def read(name):
    size, pixels = open(name, 'rb').read().split(b'\n', 1)
    return tuple(map(int, size.split())), pixels
(w, h), inks = read(work + '/inks.raw')
if (w, h) != (144, 72) or len(inks) != w * h * 4:
    sys.exit('inks page %d x %d, %d bytes' % (w, h, len(inks)))
bad = 0
for c in range(4):
    size, grey = read('%s/page%d.raw' % (work, c + 1))
    if size != (w, h):
        sys.exit('page %d is %d x %d' % ((c + 1,) + size))
    for i in range(w * h):
        want = 255 - grey[i] if wanted[c] else 0
        if inks[i * 4 + c] != want:
            if bad < 8: print('ink', c, 'at', i % w, i // w, inks[i * 4 + c], 'want', want)
            bad += 1
sys.exit(1 if bad else 0)
PY
}

for fast in 0 1; do
  qm_set_ini "$WORK/prog/qmmarlo.ini" FastSeparations $fast
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/job.ps" "$WORK/job$fast.pam" 2>"$WORK/err.txt"; then
    bad "the pre-separated job did not print (fast separations $fast)"
    cat "$WORK/err.txt"
  elif out=$(check "$WORK/job$fast.pam" 1 1 1 1); then
    ok "fast separations $fast: the plate pages print as one page, each on its ink as Ghostscript renders it"
  else
    bad "fast separations $fast: the inks differ from the plate pages"; echo "$out"
  fi
done
# (its plate files in a temporary folder named without a closing backslash,
# gone after the run)
mkdir -p "$WORK/plates"
qm_set_ini "$WORK/prog/qmmarlo.ini" TemporaryDirectory "$(qm_winpath "$WORK/plates" | sed 's/\\$//')"
if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/unknown.ps" "$WORK/unknown.pam" 2>"$WORK/err.txt"; then
  bad "the job with an unknown plate did not print"
  cat "$WORK/err.txt"
elif out=$(check "$WORK/unknown.pam" 1 1 0 1); then
  ok "a plate page of an unknown colour prints nothing, the others print"
else
  bad "the job with an unknown plate printed otherwise"; echo "$out"
fi
if [ -n "$(ls -A "$WORK/plates")" ]; then bad "plate files were left: $(ls "$WORK/plates")"; fi

# Printed to the HP on LPT2 from a folder a first start wrote: the run names
# the job pre-separated and each plate's layer, the unknown one ignored.
qm_first_start_folder "$WORK/first" "$RIPCHECK"
if qm_print "$WORK/first" "$WORK/unknown.ps" "pre-separated job printed" --verbose; then
  lines="$(tr -d '\r' <"$WORK/out.txt"; tr -d '\r' <"$WORK/err.txt")"
  missing=""
  for line in "Pre-separated file" "Cyan layer" "Magenta layer" "Quill Nonesuch 9 layer - Ignored" "Black layer"; do
    grep -qxF "$line" <<<"$lines" || missing="$missing [$line]"
  done
  if [ -n "$missing" ]; then bad "the printed job's lines lack$missing"; echo "$lines" | head -40
  elif ! qm_compare_planes "$WORK/screened" "$WORK/decoded" y; then bad "the printed stream is not the screened plates"
  elif python3 -c "import sys; d = open(sys.argv[1], 'rb').read().split(b'\n', 2)[2]; sys.exit(1 if d.strip(b'\0') else 0)" \
      "$WORK/decoded_p1_3.pbm"; then :
  else bad "the ignored plate printed yellow"
  fi
  [ $fail = 0 ] && ok "printed from a first-start folder: the job is pre-separated, every plate named and printed, the unknown one ignored"
else fail=1; fi
exit $fail
