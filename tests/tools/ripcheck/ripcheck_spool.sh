#!/usr/bin/env bash
# The hot-folder spooler end to end with ripcheck spool: generated PostScript,
# PDF and TIFF jobs and one file that is no job are copied into the hot
# folder of a program folder whose printer is an HP plotter on LPT2.
# - RIP off: the jobs get queue names and show as held or ready, nothing
#   prints, the bad file goes to Error; a restart rebuilds the same lists.
# - RIP on: each job prints once, one per pass in list order, to LPT2 (a FIFO
#   whose reader keeps each job's stream apart); each stream decodes to the
#   planes of the same job printed with ripcheck print; the jobs end in Done.
# - A file a Linux process is still writing (held open, growing) waits and
#   then prints whole.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

PROG="$WORK/prog"
HOT="$PROG/spooler"
mkdir -p "$HOT"
qm_hp_proofer_folder "$PROG" '[Spooler]' 'SpoolerOnHold=0'

# The reference prints run in a program folder of their own.
mkdir -p "$WORK/refprog"
qm_write_hp_printer_list "$WORK/refprog"
cp "$PROG/qmmarlo.ini" "$WORK/refprog/"
mkdir -p "$WORK/jobs"
qm_write_poster "$WORK/jobs/poster.ps"
cat >"$WORK/flyer.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 108 72
%%EndComments
<< /PageSize [108 72] >> setpagedevice
0.8 0.1 0.3 0 setcmykcolor 5 5 90 60 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/jobs/flyer.pdf" "$WORK/flyer.ps" >/dev/null
convert -size 96x48 gradient:red-blue -depth 8 -units PixelsPerInch -density 300 "$WORK/jobs/photo.tif"
head -c 4000 /dev/urandom >"$WORK/jobs/notajob.bin"

# LPT2 is a FIFO; each opening of it by a job goes to port.N in turn.
qm_fifo_port
trap 'qm_fifo_port_end; rm -rf "$WORK"' EXIT

spool() { # spool NAME ARGS...: one program run; its list in $WORK/NAME.list
  local name="$1"
  shift
  if ! wine "$RIPCHECK" spool --folder "$PROG" --list "$@" </dev/null >"$WORK/$name.list" 2>"$WORK/$name.err"; then
    bad "$name: ripcheck spool failed"; cat "$WORK/$name.err"; return 1
  fi
}

# ---- RIP off: received, listed, nothing printed ----
cp "$WORK/jobs/"* "$HOT/"
spool off1 --rip off --until-idle 12 || true
jobs_listed=$(grep -c '^Job list' "$WORK/off1.list" || true)
if [ "$jobs_listed" = 3 ] && ! grep -qv -P '^Job list\tQJB_\d{4}\.tmp\t[^\t]+\t(On hold|Ready)\t' "$WORK/off1.list"; then
  ok "RIP off: three jobs listed under queue names, on hold or ready"
else bad "RIP off: the Job list is not three waiting jobs"; cat "$WORK/off1.list"; fi
if ls "$HOT"/QJB_000[0-2].tmp >/dev/null 2>&1 && [ ! -e "$HOT/poster.ps" ] && [ -f "$HOT/Error/notajob.bin" ] &&
    cmp -s "$HOT/Error/notajob.bin" "$WORK/jobs/notajob.bin"; then
  ok "RIP off: jobs renamed in the hot folder, the bad file whole in Error"
else bad "RIP off: files not where expected"; find "$HOT"; fi
if [ -n "$(find "$WORK" -maxdepth 1 -name "port.*" -size +0)" ]; then bad "RIP off: something printed"; else ok "RIP off: nothing printed"; fi

spool off2 --rip off --until-idle 6 || true
if [ -s "$WORK/off1.list" ] && cmp -s "$WORK/off1.list" "$WORK/off2.list"; then
  ok "a restart rebuilds the same Job list"
else bad "the restart's list differs"; diff "$WORK/off1.list" "$WORK/off2.list" || true; fi

# ---- RIP on: each job once, in list order, to Done ----
order=$(cut -f3 "$WORK/off1.list")
spool on --rip on --until-idle 12 || true
done_listed=$(grep -c '^Done list' "$WORK/on.list" || true)
if [ "$done_listed" = 3 ] && ! grep -q '^Job list' "$WORK/on.list"; then ok "RIP on: every job moved to the Done list"
else bad "RIP on: lists after printing"; cat "$WORK/on.list" "$WORK/on.err"; fi
if [ "$(ls "$HOT/done" | grep -c '^QJB_....\.tmp$')" = 3 ] && [ -z "$(ls "$HOT" | grep '^QJB_')" ]; then
  ok "RIP on: the job files and descriptors are in the done folder"
else bad "RIP on: job files not in done"; find "$HOT"; fi

# Each stream, in order, decodes to the planes ripcheck print gives the job.
n=0
for name in $order; do
  stream="$WORK/port.$n"
  : >"$WORK/ref.out"
  rm -f "$LINK"; ln -s "$WORK/ref.out" "$LINK"
  wine "$RIPCHECK" print --folder "$WORK/refprog" "Z:$WORK/jobs/$name" </dev/null >/dev/null 2>&1 || bad "reference print of $name"
  rm -f "$LINK"; ln -s "$WORK/lpt2.fifo" "$LINK"
  rm -f "$WORK"/dec_* "$WORK"/ref_*
  if [ -s "$stream" ] && wine "$RTLDECODE" "Z:$stream" "Z:$WORK/dec" </dev/null >/dev/null 2>&1 &&
      wine "$RTLDECODE" "Z:$WORK/ref.out" "Z:$WORK/ref" </dev/null >/dev/null 2>&1; then
    if qm_same_planes "$WORK/dec" "$WORK/ref"; then ok "stream $n is $name, as ripcheck print renders it"
    else bad "stream $n does not decode to the planes of $name"; fi
  else bad "stream $n of $name missing or not decodable"; fi
  n=$((n + 1))
done
[ -s "$WORK/port.3" ] && bad "more streams than jobs"

# ---- a file still being written waits, then prints whole ----
g=$(find "$WORK" -maxdepth 1 -name "port.*" -size +0 | wc -l)
python3 - "$WORK/big.ps" <<'PY'
import sys
lines = ['%!PS-Adobe-3.0', '%%BoundingBox: 0 0 144 72', '%%EndComments', '<< /PageSize [144 72] >> setpagedevice']
for i in range(3000):
    lines.append('%% padding line %d so that the file takes a while to arrive' % i)
lines += ['0 0.5 0.9 0 setcmykcolor 0 0 144 72 rectfill', '1 0 0 0 setcmykcolor 20 10 40 40 rectfill', 'showpage']
open(sys.argv[1], 'w').write('\n'.join(lines) + '\n')
PY
( exec 3>"$HOT/growing.ps"; for k in $(seq 0 13); do
    dd if="$WORK/big.ps" bs=16384 skip=$k count=1 status=none >&3; sleep 1; done; exec 3>&- ) &
WRITER=$!
spool grow --rip on --until-idle 25 || true
wait $WRITER || true
if grep -q $'^Done list\tQJB_....\.tmp\tgrowing.ps' "$WORK/grow.list" && [ -s "$WORK/port.$g" ] && [ ! -s "$WORK/port.$((g + 1))" ]; then
  : >"$WORK/ref.out"; rm -f "$LINK"; ln -s "$WORK/ref.out" "$LINK"
  wine "$RIPCHECK" print --folder "$WORK/refprog" "Z:$WORK/big.ps" </dev/null >/dev/null 2>&1 || true
  rm -f "$LINK"
  rm -f "$WORK"/dec_* "$WORK"/ref_*
  wine "$RTLDECODE" "Z:$WORK/port.$g" "Z:$WORK/dec" </dev/null >/dev/null 2>&1 || true
  wine "$RTLDECODE" "Z:$WORK/ref.out" "Z:$WORK/ref" </dev/null >/dev/null 2>&1 || true
  if qm_same_planes "$WORK/dec" "$WORK/ref"; then ok "a growing file waited and printed whole"
  else bad "the growing file printed, but not whole"; fi
else bad "the growing file was not printed once"; cat "$WORK/grow.list" "$WORK/grow.err"; fi

# ---- hostile input: nothing outside the queue's folders is touched ----
# A planted job pair whose descriptor names outside files (incoming path and
# a title flagged temporary), a layout file whose item does the same, and
# PostScript jobs with a generic name titled ..\..\outside.ps and C:\x.ps.
printf 'outside, keep me\n' >"$WORK/outside.ps"
printf 'outside too\n' >"$WORK/outside2.ps"
CX="$WINEPREFIX/drive_c/x.ps"
[ -e "$CX" ] && { bad "the prefix already has C:\\x.ps"; exit 1; }
printf 'drive root file\n' >"$CX"
trap 'qm_fifo_port_end; rm -f "$CX"; rm -rf "$WORK"' EXIT
sed -i 's/^\[Spooler\]\r$/[Misc]\r\nMacPrintName1=untitled\r\n[Spooler]\r/' "$PROG/qmmarlo.ini"
for t in 'a ..\..\outside.ps' 'b C:\x.ps'; do
  set -- $t
  printf '%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%BoundingBox: 0 0 72 72\n%%%%EndComments\n0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage\n' "$2" \
    >"$HOT/untitled-$1.ps"
done
cp "$WORK/jobs/poster.ps" "$HOT/QJB_0042.tmp"
python3 - "$HOT/QJB_0042.tmp" "$HOT/QJB_0042.hsf" "Z:${WORK//\//\\}\\outside.ps" "Z:${WORK//\//\\}\\outside2.ps" <<'PY'
import os, struct, sys
data, descriptor, incoming, title = sys.argv[1:5]
st = os.stat(data)
ft = int(st.st_mtime) * 10000000 + 116444736000000000
d = bytearray(1024)
d[0:24] = b'KVL job queue descriptor'
struct.pack_into('<I', d, 32, 1)
struct.pack_into('<IQIIiIHHI', d, 36, 2, ft, 0, st.st_size, 0, 4, 1, 1, 7200)
item = 72
path = incoming.encode()
d[item:item + len(path)] = path
d[item + len(path) + 1:item + len(path) + 1 + len(title)] = title.encode()
struct.pack_into('<I', d, item + 256, 1)
d[item + 260] = len(path) - len('outside.ps')
d[item + 261] = 0x04 | 0x80  # the temporary-file and title flags
for i in range(2):
    struct.pack_into('<II', d, item + 304 + 8 * i, 7200, 7200)
open(descriptor, 'wb').write(d)
os.utime(data, (st.st_mtime, int(st.st_mtime)))
PY
qm_hide_file "$HOT/QJB_0042.hsf" || bad "hostile input: the planted descriptor could not be hidden"
: >"$WORK/ref.out"; rm -f "$LINK"; ln -s "$WORK/ref.out" "$LINK"
wine "$RIPCHECK" print --folder "$WORK/refprog" --layout --save-layout "Z:$WORK/hostile.qlf" "Z:$WORK/jobs/poster.ps" \
  </dev/null >/dev/null 2>&1 || bad "the layout file could not be made"
rm -f "$LINK"; ln -s "$WORK/lpt2.fifo" "$LINK"
python3 - "$WORK/hostile.qlf" "Z:${WORK//\//\\}\\outside2.ps" <<'PY'
import struct, sys
path, title = sys.argv[1:3]
d = bytearray(open(path, 'rb').read())
item = 48
end = d.index(0, item)
d[end + 1:end + 2 + len(title)] = title.encode() + b'\0'
struct.pack_into('<I', d, item + 256, 1)
d[item + 261] |= 0x04 | 0x80
open(path, 'wb').write(d)
PY
cp "$WORK/hostile.qlf" "$HOT/hostile.qlf"
before=$(find "$WORK" -maxdepth 1 -name "port.*" -size +0 | wc -l)
spool hostile --rip on --until-idle 15 || true
after=$(find "$WORK" -maxdepth 1 -name "port.*" -size +0 | wc -l)
if [ "$after" = $((before + 4)) ]; then ok "hostile input: the three jobs and the layout file printed once each"
else bad "hostile input: $((after - before)) streams for three jobs and a layout file"; fi
if cmp -s <(printf 'outside, keep me\n') "$WORK/outside.ps" && cmp -s <(printf 'outside too\n') "$WORK/outside2.ps" &&
    cmp -s <(printf 'drive root file\n') "$CX"; then ok "hostile input: the outside files are untouched"
else bad "hostile input: an outside file changed or went"; fi
if grep -q $'^Done list\tQJB_....\.tmp\t.._.._outside.ps\tDone' "$WORK/hostile.list" &&
    grep -q $'^Done list\tQJB_....\.tmp\tC__x.ps\tDone' "$WORK/hostile.list" &&
    grep -q $'^Done list\tQJB_....\.tmp\toutside.ps\tDone' "$WORK/hostile.list"; then
  ok "hostile input: the titled and the planted jobs printed and ended in Done under plain names"
else bad "hostile input: the jobs did not end in Done"; cat "$WORK/hostile.list" "$WORK/hostile.err"; fi
# The layout file prints its item from the item's own path and ends, whole, in Done.
layout_done=""
for f in "$HOT"/done/QJB_*.tmp; do cmp -s "$WORK/hostile.qlf" "$f" && layout_done="$f"; done
if [ -n "$layout_done" ] && grep -q $'^Done list\tQJB_....\.tmp\thostile.qlf\tDone\t[^\t]*\t[^\t]*\tLayout\t' "$WORK/hostile.list"; then
  ok "hostile input: the layout file printed and ended whole in Done"
else bad "hostile input: the layout file is not in Done"; find "$HOT"; cat "$WORK/hostile.list"; fi
[ -z "$(ls "$HOT" | grep -i '\.ps$')" ] || bad "hostile input: a renamed job stayed in the hot folder"

exit $fail
