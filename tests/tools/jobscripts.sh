# Shared steps of the tools' test scripts (sourced, not run).

# A scratch folder in WORK and, when a device name is given (lpt1, lpt2), that
# port of the wine prefix in LINK; both go at exit. A prefix that already
# maps the port is left alone and the script fails.
qm_scratch() {
  WORK="$(mktemp -d)"
  LINK=""
  if [ -n "${1:-}" ]; then
    LINK="$WINEPREFIX/dosdevices/$1"
    if [ -e "$LINK" ] || [ -L "$LINK" ]; then
      rm -rf "$WORK"
      echo "the prefix maps $1 already; not touching it"; exit 1
    fi
  fi
  trap '[ -n "$LINK" ] && rm -f "$LINK"; rm -rf "$WORK"' EXIT
}

# The printer definition list of program folder $1: its one printer
# "Proofer", an HP plotter on LPT2.
qm_write_hp_printer_list() {
  mkdir -p "$1/temp"
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=HP\r\nModel=1000 series\r\nPort=LPT2\r\n' >"$1/qmmarlo.qmp"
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
