#!/usr/bin/env bash
# Printer-ready files printed again: HP, Marlo, Mimaki and Zelko streams that the
# program's own print command wrote to LPT2 are opened as jobs and printed to
# the same printer, and must come out byte for byte as they went in (Zelko: but
# for its pad line); a Ghostscript
# HP stream behind a PJL JOB line prints to the same planes; streams whose
# rows use a compression the reader does not take (delta rows of pjxl300,
# mode 9 of cdj550) fail the print with their message, the port getting
# the job's header and end but no row; truncated streams and streams with
# a damaged row command fail with the early end of the file, within the
# test's time, without a crash. Arguments: the ripcheck
# and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_hp_proofer_folder "$WORK/prog"

cat >"$WORK/small.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
<< /PageSize [144 72] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 100 50 rectfill
0 0 1 setrgbcolor 70 5 moveto 140 70 lineto 6 setlinewidth stroke
0 setgray 20 20 moveto 130 60 lineto 4 setlinewidth stroke
showpage
PS
# A page whose stream spans many read chunks: ramps in every ink.
cat >"$WORK/large.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 360 288
%%EndComments
<< /PageSize [360 288] >> setpagedevice
0 1 359 { /x exch def x 360 div 0 0 0 setcmykcolor x 0 1 72 rectfill
  0 x 360 div 0 0 setcmykcolor x 72 1 72 rectfill
  0 0 x 360 div 0 setcmykcolor x 144 1 72 rectfill
  0 0 0 x 360 div setcmykcolor x 216 1 72 rectfill } for
0.9 0.2 0.5 0 setcmykcolor 180 144 100 0 360 arc fill
showpage
PS

# print NAME JOB STREAM: prints JOB to LPT2 into STREAM; the status is the
# print's, its messages in $WORK/err.txt.
print() {
  local name="$1" job="$2" stream="$3" status=0
  rm -f "$LINK"
  : >"$stream"
  ln -s "$stream" "$LINK"
  timeout 120 wine "$RIPCHECK" print --folder "$WORK/prog" "$job" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    status=$?
  rm -f "$LINK"
  return $status
}

# ends_early WHAT STREAM: STREAM printed as a job fails with the early end of
# the file, within the test's time, without a crash.
ends_early() {
  local status=0
  print "$1" "Z:$2" "$WORK/early.out" || status=$?
  if [ "$status" = 124 ]; then echo "FAIL $1 hangs"; fail=1
  elif [ "$status" -gt 128 ]; then echo "FAIL $1 crashed ($status)"; fail=1
  elif [ "$status" = 0 ]; then echo "FAIL $1 printed as a success"; fail=1
  elif grep -qF "Early end-of-file encountered!" "$WORK/err.txt"; then echo "ok   $1 fails with the early end of the file"
  else echo "FAIL $1: no message"; cat "$WORK/err.txt"; fail=1; fi
}

# Our own streams, printed again, are the same bytes.
for job in small large; do
  if ! print "$job" "$WORK/$job.ps" "$WORK/$job.rtl"; then
    echo "FAIL $job: the PostScript job did not print"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if ! print "$job again" "Z:$WORK/$job.rtl" "$WORK/$job.again.rtl"; then
    echo "FAIL $job: its HP stream did not print as a job"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if cmp -s "$WORK/$job.rtl" "$WORK/$job.again.rtl" && [ -s "$WORK/$job.rtl" ]; then
    echo "ok   the HP stream of the $job job printed again is byte-identical ($(stat -c %s "$WORK/$job.rtl") bytes)"
  else
    echo "FAIL $job: the stream printed again differs"; cmp "$WORK/$job.rtl" "$WORK/$job.again.rtl" || true; fail=1
  fi
done

# The Marlo and Mimaki streams of the same jobs, printed again to the same
# printer, are the same bytes too: a newer model sending its page width
# (K75), a job-packet model (K60), an older model with the older row form
# (K50), and the Mimaki driver.
marlo_list() { # maker, model
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=%s\r\nModel=%s\r\nPort=LPT2\r\n' \
    "$1" "$2" >"$WORK/prog/qmmarlo.qmp"
}
for printer in "Marlo|Marlo K75" "Marlo|Marlo K60" "Marlo|Marlo K50" "Mimaki|none"; do
  IFS='|' read -r maker model <<<"$printer"
  marlo_list "$maker" "$model"
  label="$model"
  [ "$model" = none ] && label="$maker"
  for job in small large; do
    name="$label $job"
    if ! print "$name" "$WORK/$job.ps" "$WORK/m.rtl"; then
      echo "FAIL $name: the PostScript job did not print"; cat "$WORK/err.txt"; fail=1; continue
    fi
    if ! print "$name again" "Z:$WORK/m.rtl" "$WORK/m.again.rtl"; then
      echo "FAIL $name: its stream did not print as a job"; cat "$WORK/err.txt"; fail=1; continue
    fi
    if cmp -s "$WORK/m.rtl" "$WORK/m.again.rtl" && [ -s "$WORK/m.rtl" ]; then
      echo "ok   the $name stream printed again is byte-identical ($(stat -c %s "$WORK/m.rtl") bytes)"
    else
      echo "FAIL $name: the stream printed again differs"; cmp "$WORK/m.rtl" "$WORK/m.again.rtl" || true; fail=1
    fi
  done
  # A stream cut inside a row's data past its middle (the rows up to the cut,
  # then the early end), and the whole stream with that row command damaged:
  # its row length and count far beyond any row (newer form: 65535 x 65535
  # bytes, refused by the reader; older form: 255 rows of 65535 dots, whose
  # data run past the end).
  cut=$(python3 - "$WORK/m.rtl" "$WORK/bad.rtl" <<'PY'
import re, sys
data = bytearray(open(sys.argv[1], 'rb').read())
# A row command with the horizontal position before it: newer form
# ESC "($" and ESC "i" (9 bytes), older form ESC "$" and ESC "." (8 bytes).
rows = re.compile(rb'\x1b\(\$\x04\x00....(\x1bi[\x00-\x30][\x00\x01][\x01\x02]..\x01\x00)|'
                  rb'\x1b\$..(\x1b\.[\x00\x01][\x05\x0a\x14][\x05\x0a\x14]\x01..)', re.S)
m = rows.search(data, len(data) // 2)
print(m.end() + 1)
if m.group(1):
    data[m.start(1) + 5:m.start(1) + 9] = b'\xff\xff\xff\xff'
else:
    data[m.start(2) + 5:m.start(2) + 8] = b'\xff\xff\xff'
open(sys.argv[2], 'wb').write(data)
PY
)
  head -c "$cut" "$WORK/m.rtl" >"$WORK/cut.rtl"
  ends_early "a $label stream cut at $cut bytes" "$WORK/cut.rtl"
  ends_early "a $label stream with a damaged row command" "$WORK/bad.rtl"
done

# The Zelko streams (PJL header with the printer's name and inks, rows
# widened to a multiple of 32 pixels in raw blocks) printed again to the
# Zelko printer are the same bytes but for the PADBITS line: the stream's
# width is the widened one, so the reprint pads no further.
marlo_list Zelko none
for job in small large; do
  if ! print "Zelko $job" "$WORK/$job.ps" "$WORK/z.rtl"; then
    echo "FAIL Zelko $job: the PostScript job did not print"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if ! print "Zelko $job again" "Z:$WORK/z.rtl" "$WORK/z.again.rtl"; then
    echo "FAIL Zelko $job: its stream did not print as a job"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if python3 - "$WORK" <<'PY'
import re, sys
work = sys.argv[1]
first, again = (open('%s/%s' % (work, n), 'rb').read() for n in ('z.rtl', 'z.again.rtl'))
if b'@PJL JOB NAME="Zelko job"' not in first[:100]: sys.exit('not a Zelko stream')
pad = re.compile(rb'@PJL ZELKO PADBITS=(\d+)\r\n')
widths = [int(re.search(rb'\x1b\*r(\d+)S', s).group(1)) for s in (first, again)]
pads = [int(pad.search(s).group(1)) for s in (first, again)]
# The reprint's width is the widened one: it pads no further.
if widths[0] != widths[1] or widths[0] % 32 or pads[1] != 0: sys.exit('widths %s, pads %s' % (widths, pads))
if pad.sub(b'', first, 1) != pad.sub(b'', again, 1): sys.exit('the streams differ beyond PADBITS')
PY
  then
    echo "ok   the Zelko $job stream printed again is the same rows ($(stat -c %s "$WORK/z.rtl") bytes)"
  else
    echo "FAIL Zelko $job: the stream printed again differs"; fail=1
  fi
done
qm_write_hp_printer_list "$WORK/prog"

# Ghostscript's HP stream (three planes in mode 1, no PJL) behind a PJL JOB
# line: the planes printed are the planes of the stream.
gs -q -dSAFER -sDEVICE=dnj650c -r300 -o "$WORK/gs.prn" "$WORK/small.ps"
{ printf '\033%%-12345X@PJL JOB NAME="Ghostscript"\r\n'; cat "$WORK/gs.prn"; } >"$WORK/gs.rtl"
if print "dnj650c" "Z:$WORK/gs.rtl" "$WORK/gs.again.rtl" &&
    wine "$RTLDECODE" "Z:$WORK/gs.prn" "Z:$WORK/orig" </dev/null >/dev/null 2>&1 &&
    wine "$RTLDECODE" "Z:$WORK/gs.again.rtl" "Z:$WORK/again" </dev/null >/dev/null 2>&1 &&
    python3 - "$WORK/orig" "$WORK/again" <<'PY'
import glob, sys
def pbm(path):
    magic, size, rest = open(path, 'rb').read().split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, rest
bad = 0
planes = sorted(glob.glob(sys.argv[1] + '_p1_*.pbm'))
# The stream has three planes (C, M, Y); they print as the first three.
if len(planes) != 3: bad = 1
for path in planes:
    w, h, a = pbm(path)
    w2, h2, b = pbm(path.replace(sys.argv[1], sys.argv[2]))
    # The stream's rows run past its declared width (ESC*r499S), where the
    # printer cuts them: the whole bytes of the printed width are compared.
    rb, rb2, n = (w + 7) // 8, (w2 + 7) // 8, min(w, w2) // 8
    a = b''.join(a[r * rb:r * rb + n] for r in range(h))
    b = b''.join(b[r * rb2:r * rb2 + n] for r in range(h2))
    if h != h2 or w2 < 496 or a != b or not a.strip(b'\0'):
        print('plane %s differs (%dx%d, printed %dx%d)' % (path, w, h, w2, h2)); bad = 1
sys.exit(bad)
PY
then echo "ok   a dnj650c stream behind a PJL JOB line prints its own planes"
else echo "FAIL dnj650c stream"; cat "$WORK/err.txt"; fail=1; fi

# Rows the reader does not decode stop the job with the message.
for device in pjxl300 cdj550; do
  gs -q -dSAFER -sDEVICE=$device -r300 -o "$WORK/$device.prn" "$WORK/small.ps"
  if print "$device" "Z:$WORK/$device.prn" "$WORK/$device.out"; then
    echo "FAIL $device: a stream with delta rows printed"; fail=1
  elif ! python3 -c "import re, sys; d = open(sys.argv[1], 'rb').read()
sys.exit(re.search(rb'\x1b\*b[0-9]*[VW]', d) is not None or not d.endswith(b'@PJL EOJ NAME=\"HP job\"\r\n'))" "$WORK/$device.out"; then
    # The page was opened at its first band: its header and trailer went out.
    echo "FAIL $device: the port got raster rows, or no job end"; od -c "$WORK/$device.out" | head -20; fail=1
  elif grep -qF "The printer-ready file uses a raster compression this program does not read" "$WORK/err.txt"; then
    echo "ok   a $device stream (compression $([ $device = cdj550 ] && echo 9 || echo 3)) stops with its message; the port got no row, the job ended ($(stat -c %s "$WORK/$device.out") bytes)"
  else
    echo "FAIL $device: no message"; cat "$WORK/err.txt"; fail=1
  fi
done

# Truncated streams: the rows up to the cut, then the early end of the file.
# Each cut lies inside the data of a row near a third, a half and nine tenths
# of the stream (a cut between two rows would leave a shorter whole stream).
size=$(stat -c %s "$WORK/large.rtl")
cuts=$(python3 - "$WORK/large.rtl" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
rows = [(m.end(), int(m.group(1))) for m in re.finditer(rb'\x1b\*b([0-9]+)[VW]', data) if int(m.group(1)) > 2]
for share in (1 / 3, 1 / 2, 9 / 10):
    start, count = next(r for r in rows if r[0] >= len(data) * share)
    print(start + count // 2)
PY
)
for cut in $cuts; do
  head -c "$cut" "$WORK/large.rtl" >"$WORK/cut.rtl"
  ends_early "a stream cut at $cut of $size bytes" "$WORK/cut.rtl"
done
# A whole stream with one row's data count past its middle made far larger
# than the file: the rows before it, then the early end.
python3 - "$WORK/large.rtl" "$WORK/bad.rtl" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
m = next(m for m in re.finditer(rb'\x1b\*b([0-9]+)V', data) if m.start() >= len(data) // 2)
open(sys.argv[2], 'wb').write(data[:m.start(1)] + b'99999999' + data[m.end(1):])
PY
ends_early "an HP stream with a row's data count past the file's end" "$WORK/bad.rtl"
exit $fail
