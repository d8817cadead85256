#!/usr/bin/env bash
# The printer set-up sheet in the running program: a first start without
# printers opens the add sheet, two printers are added there (the first
# becomes the current one); shut-down writes exactly those definitions into
# qmmarlo.qmp and a restart makes the current one current again (the edit
# sheet opens on it). Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
PROG="$WORK/prog"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
fail=0

timeout 90 wine "$DLGCHECK" set --folder "$PROG" --startup text:5026=Zeta click:5030 text:5026=Alpha \
  select:5028=1 click:5030 ok >"$WORK/add.txt" 2>&1 || { echo "FAIL: the start-up add sheet"; cat "$WORK/add.txt"; fail=1; }
if grep -q '^box ' "$WORK/add.txt"; then echo "FAIL: unexpected boxes"; grep '^box ' "$WORK/add.txt"; fail=1; fi
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Alpha\r\nPrinter=Marlo\r\nModel=Marlo SPL45\r\nPort=none\r\nName=Zeta\r\nPrinter=Marlo\r\nModel=Marlo SPL40\r\nPort=none\r\n' >"$WORK/expected.qmp"
if ! cmp -s "$WORK/expected.qmp" "$PROG/qmmarlo.qmp"; then
  echo "FAIL: qmmarlo.qmp after shut-down"; od -c "$PROG/qmmarlo.qmp" | head -20; fail=1
fi
if ! grep -q $'^QMPName=Zeta\r$' "$PROG/qmmarlo.ini"; then echo "FAIL: the current printer is not kept"; grep QMPName "$PROG/qmmarlo.ini"; fail=1; fi

# The restart: no add sheet; the edit sheet opens on the current printer, not the first.
timeout 90 wine "$DLGCHECK" set --folder "$PROG" --command 40 cancel >"$WORK/edit.txt" 2>&1 || { echo "FAIL: the edit sheet"; cat "$WORK/edit.txt"; fail=1; }
if ! grep -qx 'control 5026: Zeta' "$WORK/edit.txt"; then echo "FAIL: the restart did not select Zeta"; cat "$WORK/edit.txt"; fail=1; fi
if ! grep -qx 'control 5028: Marlo SPL40' "$WORK/edit.txt"; then echo "FAIL: Zeta's model"; fail=1; fi
cmp -s "$WORK/expected.qmp" "$PROG/qmmarlo.qmp" || { echo "FAIL: a cancelled edit changed qmmarlo.qmp"; fail=1; }
exit $fail
