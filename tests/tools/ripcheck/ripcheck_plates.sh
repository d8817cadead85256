#!/usr/bin/env bash
# Plate sets of 1-bit TIFF files: Ghostscript's tiffsep1 plates of a composite
# page, renamed job_cyan.tif .. job_black.tif, print through --stage inks to
# exactly the inks of the composite page itself (tiff32nc of the same job),
# whichever plate the set is opened through; a sibling of another size is
# left out of the set.
set -euo pipefail
RIPCHECK="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0
source "$(dirname "$0")/../jobscripts.sh"

mkdir -p "$WORK/prog" "$WORK/set" "$WORK/odd"
printf '%s\r\n' '[Color Controls]' 'Finish=smooth' 'ColorBlind=0' \
  'InkDensity=100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00' \
  '[RGB]' 'CMYKEnableBlack=0' 'EnableBlack=0' >"$WORK/prog/qmmarlo.ini"

# Solid fills of each ink, overlapping, so that the halftoned plates are exact.
cat >"$WORK/comp.ps" <<'PS'
%!PS
<< /PageSize [144 72] >> setpagedevice
1 0 0 0 setcmykcolor 0 0 72 72 rectfill
0 1 0 0 setcmykcolor 36 0 72 36 rectfill
0 0 1 0 setcmykcolor 72 36 72 36 rectfill
0 0 0 1 setcmykcolor 100 10 20 20 rectfill
1 1 0 0 setcmykcolor 4 50 10 10 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=tiff32nc -r72 -o "$WORK/comp.tif" "$WORK/comp.ps"
gs -q -dSAFER -sDEVICE=tiffsep1 -sCompression=none -r72 -o "$WORK/set/a.tif" "$WORK/comp.ps"
for c in Cyan Magenta Yellow Black; do
  mv "$WORK/set/a($c).tif" "$WORK/set/a_$(echo $c | tr A-Z a-z).tif"
done
rm -f "$WORK/set/a.tif"

render() {
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$1" "$2" 2>"$WORK/err.txt"; then
    bad "$3: ripcheck failed"
    cat "$WORK/err.txt"
    return 1
  fi
}
render "$WORK/comp.tif" "$WORK/comp.pam" composite
for plate in cyan black; do
  render "$WORK/set/a_$plate.tif" "$WORK/set_$plate.pam" "set through $plate" || continue
  if cmp -s "$WORK/comp.pam" "$WORK/set_$plate.pam"; then ok "plate set through a_$plate.tif equals the composite"
  else bad "plate set through a_$plate.tif differs from the composite"; fi
done

# The yellow plate of a page of another size: not one of the set.
cp "$WORK/set/a_cyan.tif" "$WORK/set/a_magenta.tif" "$WORK/set/a_black.tif" "$WORK/odd/"
sed 's/144 72/150 72/' "$WORK/comp.ps" >"$WORK/wide.ps"
gs -q -dSAFER -sDEVICE=tiffsep1 -sCompression=none -r72 -o "$WORK/wide.tif" "$WORK/wide.ps"
mv "$WORK/wide(Yellow).tif" "$WORK/odd/a_yellow.tif"
if render "$WORK/odd/a_cyan.tif" "$WORK/odd.pam" "odd sibling"; then
  python3 - "$WORK" <<'PY' && ok "a sibling of another size is left out" || bad "a sibling of another size is left out"
import sys
work = sys.argv[1]
def pam(name):
    data = open(name, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    return data[:end], bytearray(data[end:])
head, comp = pam(work + '/comp.pam')
head2, odd = pam(work + '/odd.pam')
for i in range(2, len(comp), 4):
    comp[i] = 0  # no yellow
sys.exit(0 if head == head2 and comp == odd else 1)
PY
fi

# Printed from a first-start folder (300 dpi), the 72 dpi set is refused: the
# run ends at once with its message, the plate pass not repeated.
qm_first_start_folder "$WORK/first" "$RIPCHECK"
if timeout 120 env RIPCHECK_TRACE=1 wine "$RIPCHECK" print --folder "$WORK/first" "$WORK/set/a_cyan.tif" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
  bad "a plate set at another resolution printed"
elif passes="$(awk '/^-----/ { exit } /A_CYAN.TIF/ { n++ } END { print n + 0 }' "$WORK/err.txt")" &&
    [ "$passes" != 1 ] || ! grep -q '^box: This image would have to be scaled' "$WORK/err.txt"; then
  bad "a refused plate set: $passes passes (the traced lines before the run's summary), not one with its message"
else ok "a plate set at another resolution is refused once, with its message"; fi
exit $fail
