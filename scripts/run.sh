#!/usr/bin/env bash
# Builds the program and starts it in the program folder build/run
# (under Xvfb when there is no display).
set -euo pipefail
"$(dirname "$0")/deps.sh"
source "$(dirname "$0")/env.sh"
qm_build quillmarch
trap qm_stop_wine EXIT
qm_start_wine
# The program folder holds what an installation brings beside the program:
# the linearisation target images in System and the temp folder that the
# output and temporary folders name by default.
mkdir -p "$QM_BUILD/run/System" "$QM_BUILD/run/temp"
cp -u "$QM_BUILD/System/"*.tif "$QM_BUILD/run/System/"
cd "$QM_BUILD/run"
wine "$QM_BUILD/quillmarch.exe.so" "$@"
