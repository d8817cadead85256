#!/usr/bin/env bash
# Builds the program and starts it in the program folder build/run
# (under Xvfb when there is no display). With --folder DIR the program
# folder is DIR instead (made when missing): an empty one gives a clean
# first start. Other arguments go to the program.
set -euo pipefail
folder=""
if [ "${1:-}" = "--folder" ] && [ -n "${2:-}" ]; then
  folder="$2"
  shift 2
fi
"$(dirname "$0")/deps.sh"
source "$(dirname "$0")/env.sh"
qm_build quillmarch
trap qm_stop_wine EXIT
qm_start_wine
# The program folder holds what an installation brings beside the program:
# the colour-management library and the linearisation target images in
# System, the slug line's prologue in Lib, and the temp folder that the output and temporary folders name by
# default. The program finds the library there without the build's
# WINEDLLPATH, as an installed program does.
folder="${folder:-$QM_BUILD/run}"
mkdir -p "$folder/System" "$folder/Lib" "$folder/temp"
cp -u "$QM_BUILD/System/"*.tif "$QM_BUILD/System/qmcms.dll" "$folder/System/"
cp -u "$QM_BUILD/Lib/kvlslug.ps" "$folder/Lib/"
cd "$folder"
env -u WINEDLLPATH wine "$QM_BUILD/quillmarch.exe.so" "$@"
