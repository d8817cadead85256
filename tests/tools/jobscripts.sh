# Shared steps of the tools' test scripts (sourced, not run).

# A scratch folder in WORK and, when a device name is given (lpt1, lpt2), that
# port of the wine prefix in LINK; both go at exit. A prefix that already
# maps the port is left alone and the script fails.
qm_scratch() {
  WORK="$(mktemp -d)"
  LINK=""
  if [ -n "${1:-}" ]; then
    LINK="$WINEPREFIX/dosdevices/$1"
    # A link into a scratch folder that is gone was left by a script that was
    # killed: nobody holds it.
    if [ -L "$LINK" ] && [ ! -e "$(dirname "$(readlink "$LINK")")" ]; then rm -f "$LINK"; fi
    if [ -e "$LINK" ] || [ -L "$LINK" ]; then
      rm -rf "$WORK"
      echo "the prefix maps $1 already; not touching it"; exit 1
    fi
  fi
  trap '[ -n "$LINK" ] && rm -f "$LINK"; rm -rf "$WORK"' EXIT
  # A script stopped from outside (a time-out) cleans up too.
  trap 'exit 143' TERM INT
}

# qm_own_display WxH (after qm_scratch): an Xvfb screen of that size for this
# script alone (DISPLAY points at it; it goes at exit), so that no window of
# a test running beside it lies over a window while it is captured.
qm_own_display() {
  local fifo="$WORK/display.fifo" number=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB=$!
  read -r -t 20 number <"$fifo" || true
  if [ -z "$number" ]; then echo "FAIL: Xvfb did not start"; kill $XVFB 2>/dev/null; exit 1; fi
  export DISPLAY=":$number"
  local cleanup
  cleanup="$(trap -p EXIT | sed "s/^trap -- '\(.*\)' EXIT\$/\1/")"
  trap "kill $XVFB 2>/dev/null; $cleanup" EXIT
}

# qm_hide_file FILE: gives FILE the hidden attribute through wine and checks
# that it took (wine keeps it in the user.DOSATTRIB attribute), trying again
# while a loaded machine lets the attrib run fail; 1 when it never took.
qm_hide_file() {
  local try
  for try in 1 2 3 4 5; do
    wine cmd /c attrib +h "Z:${1//\//\\}" </dev/null >/dev/null 2>&1 || true
    python3 -c 'import os, sys
value = os.getxattr(sys.argv[1], "user.DOSATTRIB").split(b"\0")[0]
sys.exit(0 if int(value, 16) & 2 else 1)' "$1" 2>/dev/null && return 0
    sleep 1
  done
  echo "qm_hide_file: $1 did not take the hidden attribute" >&2
  return 1
}

# The printer definition list of program folder $1: its one printer
# "Proofer", an HP plotter on LPT2.
qm_write_hp_printer_list() {
  mkdir -p "$1/temp"
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=HP\r\nModel=1000 series\r\nPort=LPT2\r\n' >"$1/qmmarlo.qmp"
}

# qm_hp_proofer_folder DIR [LINE...]: a program folder DIR printing to the HP
# plotter "Proofer" of qm_write_hp_printer_list at full ink densities, output
# to the printer; further settings lines after.
qm_hp_proofer_folder() {
  local folder="$1"
  shift
  qm_write_hp_printer_list "$folder"
  printf '%s\r\n' '[Color Controls]' 'InkDensity=100 100 100 100 100 100 100 100 100 100' '[JAWS]' \
    'OutputType=printer' '[Printer Options]' 'QMPName=Proofer' "$@" >"$folder/qmmarlo.ini"
}

# The printer definition list of program folder $1: its one printer
# "Proofer", a Marlo L45 on LPT2.
qm_write_marlo_l45_list() {
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Marlo\r\nModel=Marlo SPL45\r\nPort=LPT2\r\n' \
    >"$1/qmmarlo.qmp"
}

# Two EPS jobs of different sizes, $1/a.eps (1 x 0.75 in) and $1/b.eps
# (1.5 x 0.5 in), with flat tints, a ramp, rectangles and a disc.
qm_write_two_eps() {
  cat >"$1/a.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 72 54
0.1 0.7 0.2 0.05 setcmykcolor 0 0 72 54 rectfill
0 0 0 1 setcmykcolor 8 8 20 30 rectfill
0.9 0.1 0.6 0 setcmykcolor 36 10 30 12 rectfill
0 1 0 0 setcmykcolor newpath 50 30 10 0 360 arc fill
showpage
PS
  cat >"$1/b.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 108 36
0 0.3 0.9 0 setcmykcolor 0 0 108 36 rectfill
0 1 107 { /x exch def x 108 div 0 0 0.4 setcmykcolor x 0 1 18 rectfill } for
1 0 0 0.2 setcmykcolor 70 20 30 10 rectfill
showpage
PS
}

# A three-page PostScript job $1 (2 x 1 in pages): on page n a CMYK tint
# bar n x 30 pt long and the number n in black type.
qm_write_three_pages() {
  cat >"$1" <<'PS'
%!PS
<< /PageSize [144 72] >> setpagedevice
1 1 3 { /n exch def
  n 0.3 mul 0 0.2 0 setcmykcolor 10 10 n 30 mul 40 rectfill
  0 0 0 1 setcmykcolor /Helvetica findfont 30 scalefont setfont 100 20 moveto n 3 string cvs show
  showpage } for
PS
}

# A one-page PostScript job $1 (2 x 1 in): a CMYK tint and a black stroke.
qm_write_poster() {
  cat >"$1" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
<< /PageSize [144 72] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 100 50 rectfill
0 setgray 20 20 moveto 130 60 lineto 4 setlinewidth stroke
showpage
PS
}

# The ink test jobs: $1/page.ps (1 x 0.5 in: a CMYK tint, a blue stroke, a
# grey bar) and $1/plasma.tif (a 37 x 21 CMYK plasma at 300 dpi, the output
# resolution, so that a print does not scale it).
qm_write_ink_jobs() {
  cat >"$1/page.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
<< /PageSize [72 36] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 40 20 rectfill
0 0 1 setrgbcolor 40 5 moveto 70 30 lineto 4 setlinewidth stroke
0.5 setgray 50 5 15 25 rectfill
showpage
PS
  convert -size 37x21 plasma:fractal -seed 7 -colorspace CMYK -depth 8 -compress none -density 300 -units PixelsPerInch \
    "$1/plasma.tif"
}

# qm_write_ink_settings FILE [JAWS] [PRINTER]: a settings file for prints
# compared with `ripcheck render --stage inks`: full ink densities, no band
# noise (Sharpness 0, which prints add and a render does not), printer
# output to "Proofer"; JAWS and PRINTER are further lines (with \r\n) for
# those sections.
qm_write_ink_settings() {
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n%b[Printer Options]\r\nQMPName=Proofer\r\n%b' \
    "${2:-}" "${3:-}" >"$1"
}

# qm_tiff_holds_inks NAME JOB TIFF RENDER_FOLDER: the TIFF file reads without
# fault in libtiff and holds JOB's inks as ripcheck render --stage inks
# ($RIPCHECK, program folder RENDER_FOLDER) gives them at 300 dpi. Says ok or
# FAIL with the reason; 1 when it does not.
qm_tiff_holds_inks() {
  local name="$1" job="$2" tiff="$3" folder="$4"
  if ! tiffinfo -D "$tiff" >"$WORK/info.txt" 2>&1 || grep -v "does not end in null byte" "$WORK/info.txt" | grep -q -i "warning\|error"; then
    echo "FAIL $name: libtiff reports faults"; cat "$WORK/info.txt"; return 1
  fi
  if ! wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$folder" "Z:$job" "Z:$WORK/inks.pam" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the render failed"; cat "$WORK/err.txt"; return 1
  fi
  convert "$tiff" -depth 8 "cmyk:$WORK/file.raw" 2>/dev/null
  if python3 "$(dirname "${BASH_SOURCE[0]}")/ripcheck/tiff_inks.py" "$WORK/inks.pam" "$WORK/file.raw"; then
    echo "ok   $name: the file holds the job's inks"
  else
    echo "FAIL $name: the file's samples are not the inks"; return 1
  fi
}

# A program folder $1 as the program's first start writes it (ripcheck $2
# starts the program there while the folder is empty), then given what a new
# user adds: the printer definition list of qm_write_hp_printer_list, made the
# current printer, with printing as the output.
qm_first_start_folder() {
  mkdir -p "$1"
  wine "$2" print --folder "$1" "$1/none.ps" </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$1/qmmarlo.ini" ]; then
    echo "the first start in $1 wrote no qmmarlo.ini"
    return 1
  fi
  qm_write_hp_printer_list "$1"
  sed -i 's/^OutputType=.*/OutputType=printer\r/; s/^QMPName=.*/QMPName=Proofer\r/' "$1/qmmarlo.ini"
}

# qm_set_ini FILE KEY VALUE: the key's line of the settings file takes VALUE.
qm_set_ini() {
  python3 - "$@" <<'PY'
import re, sys
path, key, value = sys.argv[1:4]
text = open(path, 'rb').read().decode('latin-1')
text, n = re.subn(r'(?m)^%s=.*\r$' % re.escape(key), lambda m: '%s=%s\r' % (key, value), text)
if n != 1: sys.exit('no %s line in %s' % (key, path))
open(path, 'wb').write(text.encode('latin-1'))
PY
}
# qm_winpath DIR: the folder as a Win32 path with a trailing backslash.
qm_winpath() { printf 'Z:%s\\' "$1" | tr '/' '\\'; }

# The media of program folder $1 become a 36 in roll (for pages larger than
# the first start's 6 x 6 in).
qm_roll_36in() {
  sed -i 's/^CurrImageArea=.*/CurrImageArea=259200 259200\r/' "$1/qmmarlo.ini"
}

# qm_compare_planes SCREENED_PREFIX DECODED_PREFIX [BLANK] (ripcheck print
# --planes, rtldecode): each screened channel is the decoded plane of its
# place in K, C, M, Y, and no plane is blank but the channels listed in BLANK.
qm_compare_planes() {
  python3 - "$1" "$2" "${3:-}" <<'PY'
import sys
def pbm(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    width, height = map(int, size.split())
    return width, height, rest
screened, decoded, blank = sys.argv[1], sys.argv[2], sys.argv[3]
order = {'k': 0, 'c': 1, 'm': 2, 'y': 3}
bad = 0
for channel, plane in order.items():
    w, h, rows = pbm('%s_%s.pbm' % (screened, channel))
    w2, h2, rows2 = pbm('%s_p1_%d.pbm' % (decoded, plane))
    rb, rb2 = (w + 7) // 8, (w2 + 7) // 8
    cut = b''.join(rows2[r * rb2:r * rb2 + rb] for r in range(h2))
    dots = sum(bin(b).count('1') for b in rows)
    if h2 != h or w2 < w or cut != rows or any(rows2[r * rb2 + rb:(r + 1) * rb2].strip(b'\0') for r in range(h2)):
        print('plane %s differs (%dx%d screened, %dx%d decoded)' % (channel, w, h, w2, h2)); bad = 1
    elif dots == 0 and channel not in blank:
        print('plane %s is blank' % channel); bad = 1
sys.exit(bad)
PY
}

# qm_print FOLDER JOB NAME [ARGS...]: prints JOB (after ARGS) with ripcheck print ($RIPCHECK) from
# program folder FOLDER to LPT2 (linked by qm_scratch lpt2 to $WORK/port.out),
# keeping the screened rows as $WORK/screened_*.pbm and the decoded stream
# ($RTLDECODE) as $WORK/decoded_*; its output goes to $WORK/out.txt, the messages to $WORK/err.txt. Says
# FAIL with the reason and returns 1 when the print or the decoding fails.
qm_print() {
  local folder="$1" job="$2" name="$3"
  shift 3
  rm -f "$WORK"/screened_* "$WORK"/decoded_* "$LINK"
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  if ! wine "$RIPCHECK" print --folder "$folder" --planes "Z:$WORK/screened" "$@" "$job" </dev/null \
      >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    rm -f "$LINK"
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; return 1
  fi
  rm -f "$LINK"
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL $name: the stream does not decode"; cat "$WORK/decode.txt"; return 1
  fi
}

# Raster bytes of a PAM/PPM/PGM file (the header dropped) after its size line.
qm_raster() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
if data.startswith(b'P7'):
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    size = (int(head[b'WIDTH']), int(head[b'HEIGHT']))
else:
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos+1].isspace() or data[pos:pos+1] == b'#':
            if data[pos:pos+1] == b'#': pos = data.index(b'\n', pos)
            pos += 1
        start = pos
        while not data[pos:pos+1].isspace(): pos += 1
        fields.append(int(data[start:pos]))
    end = pos + 1
    size = (fields[0], fields[1])
sys.stdout.buffer.write(b'%d %d\n' % size + data[end:])
PY
}

# qm_print_to_port STREAM COMMAND...: runs COMMAND with the port LINK a FIFO
# drained into the file STREAM, so that every page's stream is kept as a
# printer would receive them (each page the program prints opens the port
# again; a plain file would be written over from its start). Once COMMAND
# has ended, a done mark and an empty write of our own let the reader end at
# its next end of data, after every byte the program wrote (however late its
# last close reaches the FIFO). The status is COMMAND's.
qm_print_to_port() {
  local stream="$1"; shift
  : >"$stream"
  rm -f "$WORK/port.fifo" "$WORK/port.done"
  mkfifo "$WORK/port.fifo"
  ln -s "$WORK/port.fifo" "$LINK"
  python3 -c '
import os, sys
fifo, stream, done = sys.argv[1:4]
while not os.path.exists(done):
    with open(fifo, "rb", buffering=0) as f, open(stream, "ab") as out:
        while True:
            data = f.read(1 << 16)
            if not data:
                break
            out.write(data)
            out.flush()
' "$WORK/port.fifo" "$stream" "$WORK/port.done" &
  local reader=$! status=0 tries=0
  "$@" || status=$?
  : >"$WORK/port.done"
  # Wakes a reader waiting for a writer (none waits when it has ended).
  timeout 10 sh -c ': >"$1"' sh "$WORK/port.fifo" 2>/dev/null || true
  while kill -0 "$reader" 2>/dev/null && [ "$tries" -lt 240 ]; do tries=$((tries + 1)); sleep 0.5; done
  kill "$reader" 2>/dev/null || true
  wait "$reader" 2>/dev/null || true
  rm -f "$LINK"
  return $status
}

# Result lines of a check, and the script's failure mark.
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }

# qm_dialog_set COMMAND NAME STEPS...: dlgcheck set ($DLGCHECK) on the dialog of
# COMMAND in program folder $F; its output, without CRs, in $WORK/out.txt.
qm_dialog_set() {
  local command="$1" name="$2"
  shift 2
  if ! timeout 90 wine "$DLGCHECK" set --folder "$F" --command "$command" "$@" >"$WORK/out.txt" 2>&1; then
    bad "$name: dlgcheck set failed"; cat "$WORK/out.txt"; return 1
  fi
  sed -i 's/\r$//' "$WORK/out.txt"
}

# qm_fifo_port: the port of qm_scratch ($LINK) becomes a FIFO whose reader
# keeps each job's stream apart: each opening of the port goes to
# $WORK/port.N in turn. qm_fifo_port_end lets the reader go (it may wait in
# the FIFO's open, which a read-write open ends) and removes the link.
qm_fifo_port() {
  mkfifo "$WORK/lpt2.fifo"
  ln -s "$WORK/lpt2.fifo" "$LINK"
  ( i=0; while [ -e "$WORK/lpt2.fifo" ]; do
      cat "$WORK/lpt2.fifo" >"$WORK/port.$i" || break; [ -s "$WORK/port.$i" ] && i=$((i + 1)); done ) 2>/dev/null &
  QM_FIFO_READER=$!
}
qm_fifo_port_end() {
  kill "$QM_FIFO_READER" 2>/dev/null
  exec 5<>"$WORK/lpt2.fifo"
  exec 5>&-
  rm -f "$LINK"
}

# qm_same_planes A B: the decoded planes A_p1_N.pbm and B_p1_N.pbm are one
# page of the same job: equal sizes, and the dots (error diffusion differs
# from run to run) within 1 % overall and close in every 20 x 20 block.
qm_same_planes() {
  python3 - "$1" "$2" <<'PY'
import os, sys
def load(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    w, h = map(int, size.split())
    rb = (w + 7) // 8
    return w, h, [[(rest[r * rb + x // 8] >> (7 - x % 8)) & 1 for x in range(w)] for r in range(h)]
a, b = sys.argv[1], sys.argv[2]
if not os.path.exists(a + '_p1_0.pbm') or not os.path.exists(b + '_p1_0.pbm'): sys.exit(1)
for plane in range(4):
    wa, ha, pa = load('%s_p1_%d.pbm' % (a, plane))
    wb, hb, pb = load('%s_p1_%d.pbm' % (b, plane))
    if (wa, ha) != (wb, hb): sys.exit(1)
    ta, tb = sum(map(sum, pa)), sum(map(sum, pb))
    if abs(ta - tb) > ta // 100 + 8: sys.exit(1)
    for y in range(0, ha, 20):
        for x in range(0, wa, 20):
            ba = sum(sum(row[x:x + 20]) for row in pa[y:y + 20])
            bb = sum(sum(row[x:x + 20]) for row in pb[y:y + 20])
            if abs(ba - bb) > 40: sys.exit(1)
PY
}

# qm_lab_tiff_samples TIFF RAW: the strips of an 8-bit L*a*b* TIFF as lcms2's
# 8-bit L*a*b* (a* and b* are signed in the TIFF, offset by 128 in lcms2's).
qm_lab_tiff_samples() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
order = '<' if d[:2] == b'II' else '>'
at = struct.unpack(order + 'I', d[4:8])[0]
tags = {}
for i in range(struct.unpack(order + 'H', d[at:at + 2])[0]):
    tag, kind, count, value = struct.unpack(order + 'HHII', d[at + 2 + 12 * i:at + 14 + 12 * i])
    if tag in (273, 279):
        form = order + str(count) + ('H' if kind == 3 else 'I')
        size = struct.calcsize(form)
        raw = d[value:value + size] if size > 4 else struct.pack(order + 'I', value)[:size]
        tags[tag] = struct.unpack(form, raw)
samples = b''.join(d[o:o + n] for o, n in zip(tags[273], tags[279]))
open(sys.argv[2], 'wb').write(bytes(v if i % 3 == 0 else (v + 128) & 255 for i, v in enumerate(samples)))
PY
}

# qm_print_planes FOLDER JOB PREFIX (after qm_scratch lpt2; RIPCHECK set):
# prints JOB from program folder FOLDER to LPT2, its screened planes into
# PREFIX_c.pbm, PREFIX_m.pbm, ... in WORK; on failure shows the run's output
# and returns 1.
qm_print_planes() {
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  local status=0
  timeout 300 wine "$RIPCHECK" print --folder "$1" --planes "Z:$WORK/$3" "$2" </dev/null >"$WORK/out.txt" \
    2>"$WORK/err.txt" || status=$?
  rm -f "$LINK"
  [ $status = 0 ] || { cat "$WORK/out.txt" "$WORK/err.txt"; return 1; }
}

# qm_plain_inks_folder DIR [LINE...]: a program folder DIR whose settings
# print inks as they come: smooth finish, no colour management, full ink
# densities, no black made from the process inks; further settings lines after.
qm_plain_inks_folder() {
  local folder="$1"
  shift
  mkdir -p "$folder"
  printf '%s\r\n' '[Color Controls]' 'Finish=smooth' 'ColorBlind=0' \
    'InkDensity=100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00' \
    '[RGB]' 'CMYKEnableBlack=0' 'EnableBlack=0' "$@" >"$folder/qmmarlo.ini"
}

# qm_same_plates OUTDIR BASE TIFFSEP-PREFIX NAME...: each named plate
# OUTDIR/BASE(NAME).pgm (ripcheck separations) equals tifftopnm of tiffsep's
# TIFFSEP-PREFIX(NAME).tif, and OUTDIR holds no plate but those and the
# process plates; the differing and further names are printed.
qm_same_plates() {
  local out="$1" base="$2" ref="$3" name file same=0
  shift 3
  for name in "$@"; do
    tifftopnm "$ref($name).tif" >"$WORK/want.pgm" 2>/dev/null
    if [ ! -f "$out/$base($name).pgm" ] ||
      ! cmp -s <(qm_raster "$out/$base($name).pgm") <(qm_raster "$WORK/want.pgm"); then
      echo "differs: $name"; same=1
    fi
  done
  for file in "$out"/*.pgm; do
    name="${file##*/$base(}"; name="${name%).pgm}"
    case "|Cyan|Magenta|Yellow|Black|$(printf '%s|' "$@")" in *"|$name|"*) ;; *) echo "more: $name"; same=1 ;; esac
  done
  return $same
}
