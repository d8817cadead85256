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

# qm_print_to_port STREAM COMMAND...: runs COMMAND with the port LINK a FIFO
# drained into the file STREAM, so that every page's stream is kept as a
# printer would receive them (each page the program prints opens the port
# again; a plain file would be written over from its start). The status is
# the command's.
qm_print_to_port() {
  local stream="$1"; shift
  : >"$stream"
  rm -f "$WORK/port.fifo"
  mkfifo "$WORK/port.fifo"
  ln -s "$WORK/port.fifo" "$LINK"
  python3 -c '
import sys
while True:
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "ab") as out:
        out.write(data)
' "$WORK/port.fifo" "$stream" &
  local reader=$! status=0 size=-1 tries=0
  "$@" || status=$?
  # The reader has drained the last page once the file stops growing.
  while [ "$tries" -lt 60 ] && [ "$(stat -c %s "$stream")" != "$size" ]; do
    size="$(stat -c %s "$stream")"; tries=$((tries + 1)); sleep 1
  done
  kill "$reader" 2>/dev/null || true
  wait "$reader" 2>/dev/null || true
  rm -f "$LINK"
  return $status
}
