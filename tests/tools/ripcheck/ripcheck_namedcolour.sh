#!/usr/bin/env bash
# Named colours through `ripcheck namedcolour`: library and key of a name's
# suffix, and the device values of every colour of the coated library at 3,
# 4 and 6 channels against lcms2 called directly (cmsref, absolute
# colorimetric from the Lab profile to the output profile) on the library's
# L*a*b*, within one code value.
set -euo pipefail
RIPCHECK="$1"
CMSREF="$QM_BUILD_DIR/tests/tools/cmsref/cmsref"
CMS="$QM_BUILD_DIR/tests/fixtures/cms"
ICC=/usr/share/color/icc/ghostscript
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0
dir="$WORK/folder"
mkdir -p "$dir/profile/input" "$dir/profile/output"
cp "$ICC/default_cmyk.icc" "$ICC/srgb.icc" "$CMS/test6clr.icc" "$CMS/pslabpcs.icm" "$dir/profile/output/"
printf '%s\r\n' '[Color Controls]' 'ColorBlind=1' 'UseAutoSpot=1' 'ICCProfileOut_CMYK="default_cmyk.icc" 4 1' \
  'ICCProfileOut_RGB="srgb.icc" 4 1' 'ICCProfileOut_Spot="test6clr.icc" 4 1' >"$dir/qmmarlo.ini"

# Names and what they resolve to.
wine "$RIPCHECK" namedcolour --folder "$dir" "PANTONE 186 CVU" "pantone WARM red" "Pantone 104 M" \
  "PANTONE Cool Gray 5 C" "PANTONE 999 C" "Reflex" >"$WORK/names.txt"
python3 - "$WORK/names.txt" <<'PY' || fail=1
import sys
rows = [dict(f.split(' ', 1) for f in l.split('\t')[1:]) | {'name': l.split('\t')[0]} for l in open(sys.argv[1]).read().splitlines()]
want = [('PANTONE 186 CVU', '1', '2', '186'), ('pantone WARM red', '1', '1', 'warm red'), ('Pantone 104 M', '1', '3', '104'),
        ('PANTONE Cool Gray 5 C', '1', '1', 'cool gray 5'), ('PANTONE 999 C', '0', '1', '999'), ('Reflex', '0', '1', 'reflex')]
bad = 0
for row, (name, found, library, key) in zip(rows, want):
    got = (row['name'], row['found'], row['library'], row['key'])
    if got != (name, found, library, key):
        print('FAIL name %s: %s, expected %s' % (name, got, (name, found, library, key))); bad = 1
if len(rows) != len(want): print('FAIL: %d lines' % len(rows)); bad = 1
if not bad: print('ok: names, suffixes and libraries')
sys.exit(bad)
PY

# Every colour of the coated library, at 3, 4 and 6 channels, against lcms2.
mapfile -t names < <(sed 's/ [^ ]* [^ ]* [^ ]*$//' "$QM_SOURCE_DIR/resources/User1.txt")
args=()
for name in "${names[@]}"; do args+=("PANTONE $name C"); done
python3 - "$QM_SOURCE_DIR/resources/User1.txt" "$WORK/lab.raw" <<'PY'
import sys, struct
# The Lab16 values the matching computes: 8-bit encoding x 2570 in whole
# numbers, divided by 10 with halves away from zero.
out = b''
for line in open(sys.argv[1]).read().splitlines():
    L, a, b = map(float, line.split()[-3:])
    enc = [L * 255 * 0.01, a + 128, b + 128]
    out += struct.pack('<3H', *[min(65535, (int(v * 2570) + 5) // 10) for v in enc])
open(sys.argv[2], 'wb').write(out)
PY
for case in "3 rgb8 srgb.icc" "4 cmyk8 default_cmyk.icc" "6 n6 test6clr.icc"; do
  read -r channels format profile <<<"$case"
  wine "$RIPCHECK" namedcolour --folder "$dir" --channels "$channels" "${args[@]}" >"$WORK/match$channels.txt"
  "$CMSREF" transform "$WORK/lab.raw" "$WORK/ref$channels.raw" lab16 "$format" "$CMS/pslabpcs.icm" 3 \
    "$dir/profile/output/$profile" 3
  python3 - "$WORK/match$channels.txt" "$WORK/ref$channels.raw" "$channels" <<'PY' || fail=1
import sys
lines = open(sys.argv[1]).read().splitlines()
ref = open(sys.argv[2], 'rb').read()
n = int(sys.argv[3])
worst, bad = 0, 0
for i, line in enumerate(lines):
    fields = dict(f.split(' ', 1) for f in line.split('\t')[1:])
    if fields['found'] != '1': print('FAIL %d channels: %s not found' % (n, line.split('\t')[0])); bad = 1; continue
    got = list(map(int, fields['device'].split()))
    want = list(ref[i * n:(i + 1) * n])
    worst = max(worst, max(abs(a - b) for a, b in zip(got, want)))
if len(lines) * n != len(ref): print('FAIL %d channels: %d colours, %d references' % (n, len(lines), len(ref) // n)); bad = 1
if worst > 1: print('FAIL %d channels: largest difference %d' % (n, worst)); bad = 1
if not bad: print('ok: %d colours at %d channels within %d of lcms2' % (len(lines), n, worst))
sys.exit(bad)
PY
done
exit $fail
