#!/usr/bin/env bash
# Changes settings through the option dialogs of the running program with
# dlgcheck set and checks what the program writes into qmmarlo.ini at
# shut-down: exactly the keys the dialog's rows name change, every other line
# stays byte-identical; Cancel changes nothing; out-of-range numbers are
# clamped with messages 216 and 217. Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch
PROG="$WORK/prog"
mkdir -p "$PROG/temp" "$PROG/out" "$PROG/logs"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
# A defined printer: the start-up opens no add sheet.
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Marlo\r\nModel=Marlo SPL40\r\nPort=none\r\n' >"$PROG/qmmarlo.qmp"
W="Z:$(echo "$PROG" | tr / '\\')" # the folder as the program sees it
fail=0

# Two starts and stops settle the first start's derived values.
for i in 1 2; do timeout 60 wine "$DLGCHECK" set --folder "$PROG" --command 61 cancel >/dev/null; done
cp "$PROG/qmmarlo.ini" "$WORK/base.ini"

source "$HERE/dlgcheck_cases.sh"

B216="box 216: Value exceeds maximum, using maximum"
B217="box 217: Value too small, using minimum"

# Output options: every row through its control.
check "OUTOPTS every row" "--command 21 click:332 click:337 text:338=$W\\out text:347=$W\\logs text:344=%f.%x click:341 click:342 click:343 click:339 ok" "" \
  "JAWS/OutputType=ct" "JAWS/Save&Print=print" "JAWS/TiffByteOrder=motorola" "JAWS/PromptForName=1" \
  "JAWS/OutputDirectory=$W\\out" "JAWS/TemporaryDirectory=$W\\logs" "JAWS/Template=%f.%x" "JAWS/1StripOnly=1" \
  "Misc/UsePSResolution=1"
check "OUTOPTS cancel" "--command 21 click:332 text:344=%f.%x click:341 cancel" ""
check "OUTOPTS printer output" "--command 21 click:334 ok" "" "JAWS/OutputType=printer"

# Interpreter options: clamping at both ends, the 16-bit limit, the rotation buttons, overprint pair.
B228="box 228: Restart Quillmarch to have changes take effect"
check "JAWSOPTS clamps" "--command 25 click:362 text:365=1 text:351=0 text:352=65536 text:353=31 ok" "$B217|$B217|$B216|$B217|$B228" \
  "JAWS/Antialias=1" "JAWS/AntialiasSamples=2" "JAWS/TotalMemory=1m" "JAWS/VMMemory=32767m" "Misc/InitialBuffer=32k"
check "JAWSOPTS every row" "--command 25 click:591 click:355 click:362 text:365=16 click:364 text:351=64 text:352=48 text:353=2048 click:366 click:367 click:368 ok" "$B228" \
  "JAWS/Rotation=180" "JAWS/CMYK=rgb" "JAWS/Antialias=1" "JAWS/AntialiasSamples=16" "JAWS/AntialiasFilter=triangle" \
  "JAWS/TotalMemory=64m" "JAWS/VMMemory=48m" "Misc/InitialBuffer=2048k" "JAWS/CMYKOverprint=1" "JAWS/TextOverprint=1"
check "JAWSOPTS above maximum" "--command 25 click:362 text:365=17 ok" "$B216" "JAWS/Antialias=1" "JAWS/AntialiasSamples=16"
# Memory edits before the interpreter ever ran: no restart message.
check "JAWSOPTS memory" "--command 25 text:351=8 ok" "" "JAWS/TotalMemory=8m"
check "JAWSOPTS cancel" "--command 25 click:591 text:351=64 cancel" ""
# The advanced page writes at once; a memory edit before it keeps its restart note.
check "JAWSADVOPTS" "--command 25 text:353=2048 click:370 text:776=boot.ps ok ok" "$B228" \
  "JAWS/InitFile=boot.ps" "Misc/InitialBuffer=2048k"

# Miscellaneous options: log file switch and path, picture replacement folders.
check "MISCOPTS" "--command 34 click:553 click:559 ok" "" "Misc/APRSearch=1" "Misc/HighResError=1"
check "MISCOPTS APR add then cancel" "--command 34 text:554=$W\\out click:556 cancel" "" "Misc/APRPath1=$W\\out"
NINE=""
for i in 1 2 3 4 5 6 7 8 9; do mkdir -p "$PROG/apr$i"; NINE="$NINE text:554=$W\\apr$i click:556"; done
check "MISCOPTS a ninth folder" "--command 34 $NINE ok" "box 264: Too many search paths defined" \
  "Misc/APRPath1=$W\\apr1" "Misc/APRPath2=$W\\apr2" "Misc/APRPath3=$W\\apr3" "Misc/APRPath4=$W\\apr4" \
  "Misc/APRPath5=$W\\apr5" "Misc/APRPath6=$W\\apr6" "Misc/APRPath7=$W\\apr7" "Misc/APRPath8=$W\\apr8"
check "MISCOPTS log file" "--line logged --command 34 click:551 text:552=$W\\logs ok" "" "Misc/LogFile=1" "Misc/LogPath=$W\\logs"
if ! ls "$PROG/logs"/qm[0-9][0-9][0-9][0-9][0-9][0-9].log >/dev/null 2>&1; then
  echo "FAIL: logging on made no qmYYMMDD.log in LogPath"; ls "$PROG/logs"; fail=1
fi

# The Open command's dialog: one file, several files (each is opened, the
# last one stays the current job), a file that is no job.
convert -size 16x12 xc:red -depth 8 "$PROG/one.tif"
convert -size 12x16 xc:blue -depth 8 "$PROG/two.tif"
echo "not an image" >"$PROG/none.tif"
open_check() {
  local name="$1" typed="$2" expected="$3"
  timeout 90 wine "$DLGCHECK" set --folder "$PROG" --command 1 "text:1148=$typed" command:1 >"$WORK/open.txt" 2>&1 || true
  local got
  got="$(grep '^job: ' "$WORK/open.txt" || true)"
  if [ "$got" != "$expected" ]; then echo "FAIL: $name: '$got', expected '$expected'"; fail=1; fi
}
open_check "open one file" "$W\\one.tif" "job: $W\\one.tif"
# (the dialog starts in the program folder, the last job folder of a first start)
open_check "open two files" '"one.tif" "two.tif"' "job: $W\\two.tif"
open_check "open a file that is no job" "$W\\none.tif" ""

# The spooler set-up: two new hot folders (created when asked), then the
# queue file written at shut-down holds the default queue and both new ones.
B277="box 277: Specified queue does not exist. Create it? "
# The spooler's first pass, which may run before the dialog opens, creates the
# default queue's done and error folders below its monitored folder: those
# folders are made here, so Add asks for the new queues' folders alone.
mkdir -p "$PROG/spooler/save" "$PROG/spooler/done" "$PROG/spooler/Error"
check "SPOOLER two new queues" "--command 42 text:101=$W\\hot\\in answer:yes click:116 text:101=$W\\hot2 answer:yes click:116 ok" \
  "$B277$W\\hot\\in|$B277$W\\hot2"
for folder in "$PROG/hot/in" "$PROG/hot2" "$PROG/spooler/save" "$PROG/spooler/done"; do
  [ -d "$folder" ] || { echo "FAIL: SPOOLER did not create $folder"; fail=1; }
done
if ! python3 - "$PROG/qmarch.spl" "$W" <<'PY'
import sys
lines = [l for l in open(sys.argv[1], newline="").read().split("\r\n") if l]
folders = [l.split(", ")[5].lower() for l in lines]
w = sys.argv[2].lower()
want = [w + "\\spooler", w + "\\hot\\in", w + "\\hot2"]
if folders != want or any(len(l.split(", ")) != 26 for l in lines):
    print("queue file:", lines)
    sys.exit(1)
PY
then echo "FAIL: the queue file after shut-down"; fail=1; fi

# Window options are not kept in the settings file.
check "WINOPTS" "--command 61 click:1827 click:1832 click:1830 click:1834 click:1835 click:1840 ok" ""
exit $fail
