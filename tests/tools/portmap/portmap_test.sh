#!/usr/bin/env bash
# Links the prefix's lpt1 to a file, runs the mapped-port cases, removes the
# link and runs the unmapped-port cases. Argument: the test_output program.
set -euo pipefail
TESTS="$1"
WORK="$(mktemp -d)"
LINK="$WINEPREFIX/dosdevices/lpt1"
cleanup() { rm -f "$LINK"; rm -rf "$WORK"; }
trap cleanup EXIT
if [ -e "$LINK" ] || [ -L "$LINK" ]; then
  echo "the prefix maps lpt1 already; not touching it"; exit 1
fi
: >"$WORK/lpt1.out"
ln -s "$WORK/lpt1.out" "$LINK"
QM_LPT1_FILE="$WORK/lpt1.out" wine "$TESTS" "[.lpt-mapped]"
rm -f "$LINK"
wine "$TESTS" "[.lpt-unmapped]"
