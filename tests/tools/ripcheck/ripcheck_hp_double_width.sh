#!/usr/bin/env bash
# The HP 5000 in double width (its "Double horizontal resolution", which has
# no settings key: ripcheck print --hp-double-width turns it on): a
# PostScript job printed to LPT2 writes its port stream and, with WriteRTL,
# its RTL copy. The port stream sends each plane row in two sub-passes, its
# even pixels and its odd ones, which joined are the screened rows; the copy
# holds the screened rows as rendered, two pixels a printed dot. Opened as a
# job the copy is a double-width job half as many dots wide, and printed
# again to the same printer, alone and on a layout, it gives the port stream
# of the first print byte for byte. Arguments: the ripcheck and rtldecode
# programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
mkdir -p "$WORK/prog/temp" "$WORK/prog/out"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Wide\r\nPrinter=HP\r\nModel=5000 series\r\nPort=LPT2\r\n' \
  >"$WORK/prog/qmmarlo.qmp"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\n[JAWS]\r\nOutputType=printer\r\nOutputDirectory=%s\r\n[Printer Options]\r\nQMPName=Wide\r\nWriteRTL=1\r\nLayoutResolution=600 600\r\n' \
  "$(winepath -w "$WORK/prog/out")" >"$WORK/prog/qmmarlo.ini"
cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
<< /PageSize [72 36] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 50 20 rectfill
0 0 1 setrgbcolor 5 5 moveto 67 31 lineto 3 setlinewidth stroke
0 setgray 40 18 12 0 360 arc fill
showpage
PS

# print NAME JOB STREAM [ARGS...]: prints JOB to LPT2 into STREAM in double width.
print() {
  local name="$1" job="$2" stream="$3"
  shift 3
  rm -f "$LINK"
  : >"$stream"
  ln -s "$stream" "$LINK"
  if ! timeout 180 wine "$RIPCHECK" print --folder "$WORK/prog" --hp-double-width "$@" "$job" </dev/null \
      >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    rm -f "$LINK"
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; return 1
  fi
  rm -f "$LINK"
}

print "the PostScript job" "$WORK/job.ps" "$WORK/port.rtl" --planes "Z:$WORK/screened" || exit 1
copy=$(ls "$WORK/prog/out/"*.rtl 2>/dev/null | head -1 || true)
if [ -z "$copy" ]; then echo "FAIL no RTL copy in the output folder"; cat "$WORK/err.txt"; exit 1; fi
# 72 pt at 600 dpi in double width: 1200 pixels a row, the printer's raster 600 dots wide.
if grep -aq $'\x1b\*r600S' "$WORK/port.rtl"; then echo "ok   the printer's raster is 600 dots wide"
else echo "FAIL the port stream does not set a raster 600 dots wide"; fail=1; fi
if grep -aq $'\x1b\*r1200S' "$copy"; then echo "ok   the copy's raster is 1200 pixels wide"
else echo "FAIL the copy does not set a raster 1200 pixels wide"; fail=1; fi
if wine "$RTLDECODE" "Z:$copy" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1 &&
   qm_compare_planes "$WORK/screened" "$WORK/decoded"; then
  echo "ok   the copy's planes are the screened rows, two pixels a dot"
else echo "FAIL the copy's planes are not the screened rows"; cat "$WORK/decode.txt"; fail=1; fi

# The port stream decoded: each plane row comes as two sub-passes, the first
# holding its even pixels and the second its odd ones; joined they are the
# screened rows, pixel for pixel.
if python3 - "$WORK/port.rtl" "$WORK/screened" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
def unpack(src, mode):
    if mode == 0:
        return bytearray(src)
    out, i = bytearray(), 0
    while i < len(src):
        n = src[i]; i += 1
        if n < 128:
            out += src[i:i + n + 1]; i += n + 1
        elif n > 128:
            out += bytes([src[i]]) * (257 - n); i += 1
    return out
def pbm(path):
    magic, size, rest = open(path, 'rb').read().split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, rest
at, mode, commands, rows = data.index(b'\x1b*r0A') + 5, 0, [], []
command = re.compile(rb'\x1b\*b(\d+)([MVWY])')
while True:
    m = command.search(data, at)
    if not m:
        break
    n, letter = int(m.group(1)), m.group(2)
    at = m.end()
    if letter == b'M':
        mode = n
    elif letter in b'VW':
        commands.append(unpack(data[at:at + n], mode)); at += n
        if letter == b'W':
            rows.append(commands); commands = []
bad = 0
for plane, name in enumerate('kcmy'):
    w, h, bits = pbm('%s_%s.pbm' % (sys.argv[2], name))
    rb = (w + 7) // 8
    if len(rows) != h:
        print('%d rows in the stream, %d screened' % (len(rows), h)); sys.exit(1)
    for y in range(h):
        passes = rows[y][2 * plane:2 * plane + 2]
        for x in range(w):
            half = passes[x % 2]
            dot = x // 2 < len(half) * 8 and (half[x // 2 // 8] >> (7 - x // 2 % 8)) & 1
            bad += bool(dot) != bool((bits[y * rb + x // 8] >> (7 - x % 8)) & 1)
print('%d rows, %d dots differ' % (len(rows), bad))
sys.exit(1 if bad else 0)
PY
then echo "ok   the port stream's sub-passes joined are the screened rows"
else echo "FAIL the port stream's sub-passes are not the screened rows"; fail=1; fi

for way in alone layout; do
  args=()
  [ "$way" = layout ] && args=(--layout)
  print "the copy ($way)" "Z:$copy" "$WORK/again.rtl" "${args[@]}" || { fail=1; continue; }
  if cmp -s "$WORK/port.rtl" "$WORK/again.rtl"; then
    echo "ok   the copy printed again ($way) is the first print's port stream ($(stat -c %s "$WORK/port.rtl") bytes)"
  else
    echo "FAIL the copy printed again ($way) differs from the first print's port stream"
    cmp "$WORK/port.rtl" "$WORK/again.rtl" || true; cat "$WORK/err.txt"; fail=1
  fi
done
exit $fail
