#!/usr/bin/env bash
# Converts generated RGB, CMYK and grey images with `ripcheck convert` (the
# profile slots and the band stage's colour conversions) and compares them
# with lcms2 called directly (the colour tests' native helper cmsref), within
# one code value per sample; paper-white pixels must carry no ink (srgb to
# default_cmyk gives the same for intents 1-3 and up to 49 apart for 4, so
# the absolute case catches a lost intent). Also
# checks that a TIFF written by ImageMagick converts like the same PAM, and
# that unfitting or missing profiles and bad images are refused.
set -euo pipefail
RIPCHECK="$1"
CMSREF="$QM_BUILD_DIR/tests/tools/cmsref/cmsref"
ICC=/usr/share/color/icc/ghostscript
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0

# chart KIND OUT.pam OUT.raw: a small chart (RGB cube steps, CMYK steps or a
# grey ramp) with white/no-ink pixels, as PAM and as raw samples.
chart() {
  python3 - "$@" <<'PY'
import sys, itertools
kind, pam, raw = sys.argv[1:4]
levels = [0, 1, 64, 128, 200, 254, 255]
if kind == 'rgb':
    px = [bytes(p) for p in itertools.product(levels, repeat=3)]
    tuple_, depth = 'RGB', 3
elif kind == 'cmyk':
    px = [bytes(p) for p in itertools.product([0, 30, 128, 255], repeat=4)]
    tuple_, depth = 'CMYK', 4
else:
    px = [bytes([v]) for v in range(256)]
    tuple_, depth = 'GRAYSCALE', 1
width = 16
while len(px) % width: px.append(px[0])
data = b''.join(px)
open(raw, 'wb').write(data)
open(pam, 'wb').write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n'
                      % (width, len(px) // width, depth, tuple_.encode()) + data)
PY
}

# compare NAME GOT.pam REF.raw IN.raw INCHANNELS WHITE: the largest difference,
# skipping input pixels that are all WHITE, whose output must be zero for inks.
compare() {
  python3 - "$@" <<'PY'
import sys
name, got, ref, src, n, white = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
data = open(got, 'rb').read()
end = data.index(b'ENDHDR\n') + 7
head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
depth = int(head[b'DEPTH'])
got, ref, src = data[end:], open(ref, 'rb').read(), open(src, 'rb').read()
pixels = len(src) // n
if len(got) != len(ref) or len(got) != pixels * depth:
    print('FAIL %s: %d samples, expected %d' % (name, len(got), len(ref))); sys.exit(1)
worst, ink_on_white = 0, 0
for p in range(pixels):
    a, b = got[p * depth:(p + 1) * depth], ref[p * depth:(p + 1) * depth]
    if all(v == white for v in src[p * n:(p + 1) * n]) and depth == 4:
        ink_on_white += sum(a) != 0
        continue
    worst = max([worst] + [abs(x - y) for x, y in zip(a, b)])
if worst > 1 or ink_on_white:
    print('FAIL %s: largest difference %d, %d white pixels with ink' % (name, worst, ink_on_white)); sys.exit(1)
print('ok   %s (largest difference %d)' % (name, worst))
PY
}

chart rgb "$WORK/rgb.pam" "$WORK/rgb.raw"
chart cmyk "$WORK/cmyk.pam" "$WORK/cmyk.raw"
chart grey "$WORK/grey.pam" "$WORK/grey.raw"

# case NAME IMAGE INFMT INPROFILE OUTFMT OUTPROFILE INTENT WHITE
while read -r name image infmt inprofile outfmt outprofile intent white; do
  n=3; [ "$infmt" = cmyk8 ] && n=4; [ "$infmt" = grey8 ] && n=1
  "$CMSREF" transform "$WORK/$image.raw" "$WORK/ref.raw" "$infmt" "$outfmt" \
    "$ICC/$inprofile" $((intent - 1)) "$ICC/$outprofile" $((intent - 1))
  if ! wine "$RIPCHECK" convert --in "$ICC/$inprofile" --out "$ICC/$outprofile" --intent "$intent" \
      "$WORK/$image.pam" "$WORK/got.pam" 2>"$WORK/err.txt"; then
    echo "FAIL $name: ripcheck failed"; cat "$WORK/err.txt"; fail=1; continue
  fi
  compare "$name" "$WORK/got.pam" "$WORK/ref.raw" "$WORK/$image.raw" $n "$white" || fail=1
done <<'CASES'
rgb-srgb-to-default_cmyk-perceptual rgb rgb8 srgb.icc cmyk8 default_cmyk.icc 1 255
rgb-srgb-to-default_cmyk-relative rgb rgb8 srgb.icc cmyk8 default_cmyk.icc 2 255
rgb-srgb-to-default_cmyk-absolute rgb rgb8 srgb.icc cmyk8 default_cmyk.icc 4 255
rgb-srgb-to-ps_cmyk-perceptual rgb rgb8 srgb.icc cmyk8 ps_cmyk.icc 1 255
rgb-srgb-to-ps_cmyk-relative rgb rgb8 srgb.icc cmyk8 ps_cmyk.icc 2 255
cmyk-default_cmyk-to-ps_cmyk-perceptual cmyk cmyk8 default_cmyk.icc cmyk8 ps_cmyk.icc 1 0
grey-default_gray-to-default_cmyk grey grey8 default_gray.icc cmyk8 default_cmyk.icc 1 255
rgb-srgb-to-ps_rgb rgb rgb8 srgb.icc rgb8 ps_rgb.icc 1 -1
cmyk-default_cmyk-to-srgb-relative cmyk cmyk8 default_cmyk.icc rgb8 srgb.icc 2 -1
CASES

# The TIFF reader: ImageMagick's uncompressed TIFF of the RGB chart (and its
# CMYK TIFF) converts byte for byte like the PAM.
for image in rgb cmyk; do
  out=default_cmyk.icc; in=srgb.icc; [ $image = cmyk ] && in=default_cmyk.icc out=ps_cmyk.icc
  convert "$WORK/$image.pam" -compress none "$WORK/$image.tif"
  wine "$RIPCHECK" convert --in "$ICC/$in" --out "$ICC/$out" "$WORK/$image.pam" "$WORK/a.pam" 2>/dev/null
  if wine "$RIPCHECK" convert --in "$ICC/$in" --out "$ICC/$out" "$WORK/$image.tif" "$WORK/b.pam" 2>"$WORK/err.txt" &&
     cmp -s "$WORK/a.pam" "$WORK/b.pam"; then echo "ok   $image TIFF converts like its PAM"
  else echo "FAIL $image TIFF differs from its PAM"; cat "$WORK/err.txt"; fail=1; fi
done

# Refused: NAME INPROFILE OUTPROFILE IMAGE EXPECTED-STDERR-TEXT
printf 'P7\nWIDTH 4\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nshort' >"$WORK/short.pam"
printf 'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\nab' >"$WORK/alpha.pam"
printf 'not an image' >"$WORK/text.pam"
while read -r name inprofile outprofile image expected; do
  rm -f "$WORK/got.pam"
  if wine "$RIPCHECK" convert --in "$inprofile" --out "$outprofile" "$image" "$WORK/got.pam" 2>"$WORK/err.txt"; then
    echo "FAIL $name: converted"; fail=1
  elif [ -e "$WORK/got.pam" ]; then echo "FAIL $name: wrote an output file"; fail=1
  elif grep -q "$expected" "$WORK/err.txt"; then echo "ok   $name refused"
  else echo "FAIL $name: message missing"; cat "$WORK/err.txt"; fail=1; fi
done <<CASES
grey-output-profile $ICC/srgb.icc $ICC/sgray.icc $WORK/rgb.pam not a CMYK or RGB output profile
lab-output-profile $ICC/srgb.icc $ICC/lab.icc $WORK/rgb.pam not a CMYK or RGB output profile
missing-output-profile $ICC/srgb.icc $WORK/nosuch.icc $WORK/rgb.pam profile not found
missing-input-profile $WORK/nosuch.icc $ICC/default_cmyk.icc $WORK/rgb.pam profile not found
cmyk-profile-for-rgb-image $ICC/default_cmyk.icc $ICC/default_cmyk.icc $WORK/rgb.pam input profile does not fit
truncated-image $ICC/srgb.icc $ICC/default_cmyk.icc $WORK/short.pam truncated
alpha-image $ICC/srgb.icc $ICC/default_cmyk.icc $WORK/alpha.pam TUPLTYPE
not-an-image $ICC/srgb.icc $ICC/default_cmyk.icc $WORK/text.pam not a PAM
missing-image $ICC/srgb.icc $ICC/default_cmyk.icc $WORK/nosuch.pam cannot read
CASES
exit $fail
