#!/usr/bin/env bash
# Prints a CMYK job with halftone layers through the program's print command
# to LPT2 (linked to a file): the separation files open in the temporary
# folder, one per ink, and are listed in the messages window; with
# HTPrintComposite the printer stream still decodes as a four-plane raster.
# The separation files are then loaded back as printer-ready jobs and print
# one per layout after the composite, each on the black plane
# (HTSeparationInColor's default) with exactly the dots of its ink's plane
# of the composite. Without HTLayers nothing is written there. Arguments:
# the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_write_hp_printer_list "$WORK/prog"
mkdir -p "$WORK/sep"
qm_write_poster "$WORK/job.ps"

# run NAME LAYERS: prints the job with HTLayers LAYERS and the composite
# (HTPrintComposite); the messages in
# $WORK/err.txt, the printer streams of every page in $WORK/port.out.
run() {
  local name="$1" layers="$2"
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=halftone\r\nHTLayers=%s\r\nHTPrintComposite=1\r\n[JAWS]\r\nOutputType=printer\r\nTemporaryDirectory=Z:%s\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
    "$layers" "$(echo "$WORK/sep" | tr / '\\')" >"$WORK/prog/qmmarlo.ini"
  rm -f "$LINK" "$WORK"/sep/*
  if ! qm_print_to_port "$WORK/port.out" wine "$RIPCHECK" print --verbose --folder "$WORK/prog" "$WORK/job.ps" \
      </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return 1
  fi
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1 ||
     ! grep -q "4 plane(s)" "$WORK/decode.txt"; then
    echo "FAIL $name: the printer stream is not a four-plane raster"; cat "$WORK/decode.txt"; fail=1; return 1
  fi
}

if run "halftone layers" 1; then
  folder="$(echo "Z:$WORK/sep/" | tr / '\\')"
  if ! grep -qxF "Separation path: \"$folder\"" "$WORK/err.txt"; then
    echo "FAIL halftone layers: no separation path line"; cat "$WORK/err.txt"; fail=1
  fi
  for ink in Cyan Magenta Yellow Black; do
    if ! grep -qxF "$ink separation.rtl" "$WORK/err.txt"; then
      echo "FAIL halftone layers: $ink separation.rtl not listed"; fail=1
    fi
  done
  if grep -qF "Halftone or spot separations cannot be printed!" "$WORK/err.txt"; then
    echo "FAIL halftone layers: the separations were not loaded back"; cat "$WORK/err.txt"; fail=1
  fi
  for ink in Black Cyan Magenta Yellow; do
    if ! grep -qixF "$(echo "Z:$WORK/sep/$ink separation.rtl" | tr / '\\')" "$WORK/err.txt"; then
      echo "FAIL halftone layers: $ink separation.rtl did not print"; fail=1
    fi
  done
  # Page 1 is the composite (planes K, C, M, Y); pages 2-5 the separations
  # in the same order, each on its black plane.
  if ! python3 - "$WORK/decoded" <<'PY'
import os, sys
def pbm(path):
    return open(path, 'rb').read().split(b'\n', 2)[2]
prefix, bad = sys.argv[1], 0
if not os.path.exists('%s_p5_0.pbm' % prefix) or os.path.exists('%s_p6_0.pbm' % prefix):
    print('not five pages'); sys.exit(1)
for plane in range(4):
    composite = pbm('%s_p1_%d.pbm' % (prefix, plane))
    separation = [pbm('%s_p%d_%d.pbm' % (prefix, plane + 2, q)) for q in range(4)]
    if separation[0] != composite or any(p.strip(b'\0') for p in separation[1:]):
        print('separation of plane %d differs from the composite' % plane); bad = 1
sys.exit(bad)
PY
  then echo "FAIL halftone layers: the separations printed are not the composite's planes"; fail=1; fi
  [ "$fail" = 0 ] && echo "ok   halftone layers: the four separations print after the composite, each its plane"
fi

if run "no halftone layers" 0; then
  if grep -q "separation" "$WORK/err.txt" || [ -n "$(ls -A "$WORK/sep")" ]; then
    echo "FAIL no halftone layers: separation files written"; cat "$WORK/err.txt"; fail=1
  else
    echo "ok   no halftone layers"
  fi
fi
exit $fail
