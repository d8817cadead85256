#!/usr/bin/env bash
# Links the prefix's lpt1 to a file, runs the mapped-port cases, removes the
# link and runs the unmapped-port cases. Argument: the test_output program.
set -euo pipefail
TESTS="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt1
: >"$WORK/lpt1.out"
ln -s "$WORK/lpt1.out" "$LINK"
QM_LPT1_FILE="$WORK/lpt1.out" wine "$TESTS" "[.lpt-mapped]"
rm -f "$LINK"
wine "$TESTS" "[.lpt-unmapped]"
