#!/usr/bin/env bash
# Enciphered containers through ripcheck: Ghostscript's profiles enciphered
# and deciphered back byte for byte with large and small work buffers; the
# encoder ripcheck runs writes what the build's native encoder writes; the
# built-in named-colour libraries decipher to their texts; and an enciphered
# output profile converts exactly as the plain one, within one code value of
# lcms2 called directly.
set -euo pipefail
RIPCHECK="$1"
ENCODER="$QM_BUILD_DIR/qmencipher"
CMS="$QM_BUILD_DIR/tests/fixtures/cms"
ICC=/usr/share/color/icc/ghostscript
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0
check() { # description, command...
  local what="$1"
  shift
  if "$@" >"$WORK/out.txt" 2>&1; then echo "ok: $what"; else echo "FAIL: $what"; cat "$WORK/out.txt"; fail=1; fi
}

for name in default_cmyk srgb ps_cmyk; do
  check "$name enciphered by ripcheck" wine "$RIPCHECK" encipher profile "$ICC/$name.icc" "$WORK/$name.kvl"
  "$ENCODER" profile "$ICC/$name.icc" "$WORK/$name.native.kvl"
  check "$name: ripcheck and the build encoder agree" cmp "$WORK/$name.kvl" "$WORK/$name.native.kvl"
  for buffer in 32768 2048; do
    check "$name deciphered with $buffer-byte buffers" wine "$RIPCHECK" decipher --buffer "$buffer" "$WORK/$name.kvl" "$WORK/$name.$buffer.icc"
    check "$name back byte for byte ($buffer)" cmp "$WORK/$name.$buffer.icc" "$ICC/$name.icc"
  done
done

for n in 1 2 3; do
  check "library $n deciphers" wine "$RIPCHECK" decipher "$QM_BUILD_DIR/generated/User$n.kvl" "$WORK/User$n.txt"
  check "library $n is its text" cmp "$WORK/User$n.txt" "$QM_SOURCE_DIR/resources/User$n.txt"
  check "library $n: ripcheck and the build encoder agree" \
    bash -c "wine '$RIPCHECK' encipher library '$QM_SOURCE_DIR/resources/User$n.txt' '$WORK/lib$n.kvl' && cmp '$WORK/lib$n.kvl' '$QM_BUILD_DIR/generated/User$n.kvl'"
done

check "a file that is not enciphered does not decipher" bash -c "! wine '$RIPCHECK' decipher '$ICC/srgb.icc' '$WORK/x.icc'"

# The RGB chart through srgb to the plain and to the enciphered default_cmyk.
python3 - "$CMS/rgb_chart.raw" "$WORK/chart.pam" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
width = 5  # the chart has 985 pixels
open(sys.argv[2], 'wb').write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n' % (width, len(data) // 3 // width) + data)
PY
check "convert to the plain profile" wine "$RIPCHECK" convert --in "$ICC/srgb.icc" --out "$ICC/default_cmyk.icc" "$WORK/chart.pam" "$WORK/plain.pam"
check "convert to the enciphered profile" wine "$RIPCHECK" convert --in "$ICC/srgb.icc" --out "$WORK/default_cmyk.kvl" "$WORK/chart.pam" "$WORK/enciphered.pam"
check "both conversions are identical" cmp "$WORK/plain.pam" "$WORK/enciphered.pam"
check "within one code value of lcms2" python3 - "$WORK/enciphered.pam" "$CMS/ref_rgb_cmyk_0.raw" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
got = data[data.index(b'ENDHDR\n') + 7:]
ref = open(sys.argv[2], 'rb').read()
assert len(got) == len(ref), (len(got), len(ref))
worst = max(abs(a - b) for a, b in zip(got, ref))
print('largest difference', worst)
sys.exit(worst > 1)
PY
exit $fail
