#!/usr/bin/env bash
# Builds everything and runs every test through wine under one wineserver.
# Extra arguments go to ctest (for example -R test_shell).
set -euo pipefail
"$(dirname "$0")/deps.sh"
source "$(dirname "$0")/env.sh"
qm_build
# Fixtures made with the real tools (ImageMagick, libtiff, netpbm, gs, ...),
# made again whenever their generator changed.
make_fixtures() { # folder name, generator script
  local fixtures="$QM_BUILD/fixtures/$1" generator="$QM_ROOT/tests/fixtures/$2"
  if [ ! -f "$fixtures/cases.txt" ] || [ "$generator" -nt "$fixtures/cases.txt" ]; then
    rm -rf "$fixtures"
    python3 "$generator" "$fixtures" >/dev/null
  fi
}
make_fixtures readers make_reader_fixtures.py
make_fixtures output make_output_fixtures.py
# The readers natively, under the sanitizers and the fuzzers (whole runs
# only); first, so that CTest's summary closes the run.
if [ $# -eq 0 ]; then
  "$QM_ROOT/scripts/native-tests.sh"
fi
trap qm_stop_wine EXIT
qm_start_wine
cd "$QM_BUILD"
ctest --output-on-failure -j "${QM_JOBS:-$(nproc)}" "$@" </dev/null
