# Shared step of the dlgcheck set test scripts (sourced, not run): with
# DLGCHECK, PROG, WORK, HERE and fail set by the script.

# check NAME "STEPS" "EXPECTED BOX LINES (|-separated)" KEY=VALUE...: runs
# dlgcheck set with STEPS in PROG from $WORK/base.ini, then checks the boxes
# it met and that qmmarlo.ini differs from the base in exactly the KEYs (each
# "Section/Key=value"). Its output stays in $WORK/out.txt.
check() {
  local name="$1" steps="$2" boxes="$3"
  shift 3
  cp "$WORK/base.ini" "$PROG/qmmarlo.ini"
  # shellcheck disable=SC2086
  if ! timeout 240 wine "$DLGCHECK" set --folder "$PROG" $steps >"$WORK/out.txt" 2>&1; then
    echo "FAIL: $name: dlgcheck set failed"; cat "$WORK/out.txt"; fail=1; return
  fi
  local got
  got="$(grep '^box ' "$WORK/out.txt" | paste -sd'|' || true)"
  if [ "$got" != "$boxes" ]; then echo "FAIL: $name: boxes '$got', expected '$boxes'"; fail=1; fi
  if python3 "$HERE/inidiff.py" "$WORK/base.ini" "$PROG/qmmarlo.ini" "$@"; then echo "ok   $name"
  else echo "FAIL: $name: the settings file"; fail=1; fi
}
