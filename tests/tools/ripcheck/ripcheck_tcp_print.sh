#!/usr/bin/env bash
# Prints a generated job with ripcheck print (the program's print command,
# job thread, interpreter, band thread and HP driver) to a TCP/IP printer:
# a Python listener on 127.0.0.1 (tcp_printer.py) records what it receives.
# The stream must equal the same job printed to LPT2, also for a printer that
# reads slowly through a small buffer; a printer that closes the connection
# early fails the print within seconds with the destination error; a printer
# that no longer listens fails the print with the TCP/IP port message.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch lpt2
fail=0
LISTENER=""
stop_listener() {
  if [ -n "$LISTENER" ]; then kill "$LISTENER" 2>/dev/null || true; wait "$LISTENER" 2>/dev/null || true; fi
  LISTENER=""
}
trap 'stop_listener; [ -n "$LINK" ] && rm -f "$LINK"; rm -rf "$WORK"' EXIT

qm_write_hp_printer_list "$WORK/prog"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' >"$WORK/prog/qmmarlo.ini"

# A page of 4 x 3 inches of four 1-bit masks of seeded noise in full cyan,
# magenta, yellow and black (Sharpness 0 above: no screening noise, so two
# prints of it are the same bytes); the noise keeps the stream at several
# hundred kilobytes, more than the sockets hold.
python3 - "$WORK/job.ps" <<'PY'
import random, sys
random.seed(19)
w, h = 1200, 900
out = ['%!PS-Adobe-3.0', '%%BoundingBox: 0 0 288 216', '%%EndComments', '<< /PageSize [288 216] >> setpagedevice']
for colour in ('1 0 0 0', '0 1 0 0', '0 0 1 0', '0 0 0 1'):
    data = ''.join('%02x' % (random.getrandbits(8) & random.getrandbits(8)) for _ in range(w * h // 8))
    out.append('gsave %s setcmykcolor 288 216 scale %d %d true [%d 0 0 -%d 0 %d] <%s> imagemask grestore'
               % (colour, w, h, w, h, h, data))
out.append('showpage')
open(sys.argv[1], 'w').write('\n'.join(out) + '\n')
PY

# The reference: the job printed to LPT2.
: >"$WORK/lpt2.out"
ln -s "$WORK/lpt2.out" "$LINK"
if ! wine "$RIPCHECK" print --folder "$WORK/prog" "$WORK/job.ps" </dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the job does not print to LPT2"; cat "$WORK/err.txt"; exit 1
fi
rm -f "$LINK"
LINK=""
size=$(stat -c %s "$WORK/lpt2.out")
echo "the LPT2 stream has $size bytes"

# start_listener NAME OPTIONS...: the listener's port in PORT.
start_listener() {
  local name="$1"; shift
  rm -f "$WORK/$name".*
  python3 "$HERE/tcp_printer.py" "$WORK/$name.port" "$WORK/$name.conn" "$@" &
  LISTENER=$!
  for _ in $(seq 100); do [ -f "$WORK/$name.port" ] && break; sleep 0.05; done
  PORT=$(cat "$WORK/$name.port" 2>/dev/null || echo 0)
}

# The connection that brought the print (the set-up's test brings nothing).
printed() {
  local name="$1" file
  for file in "$WORK/$name".conn.[0-9]; do
    [ -s "$file" ] && { echo "$file"; return; }
  done
  echo "$WORK/$name.none"
}

# same TAG TITLE LISTENER-OPTIONS...: the print over TCP/IP equals the LPT2 stream.
same() {
  local name="$1" title="$2"; shift 2
  start_listener "$name" "$@"
  if ! timeout 120 wine "$RIPCHECK" print --folder "$WORK/prog" --tcp "127.0.0.1:$PORT" "$WORK/job.ps" </dev/null \
      2>"$WORK/err.txt"; then
    echo "FAIL $title: the print failed"; cat "$WORK/err.txt"; fail=1; stop_listener; return
  fi
  for _ in $(seq 200); do ls "$WORK/$name".conn.*.done >/dev/null 2>&1 && [ -s "$(printed "$name")" ] && break; sleep 0.05; done
  sleep 0.2
  stop_listener
  if cmp -s "$WORK/lpt2.out" "$(printed "$name")"; then echo "ok   $title"
  else echo "FAIL $title: the printer did not receive the LPT2 stream"; fail=1; fi
}

same fast "TCP/IP printer receives the LPT2 stream"
same slow "slow TCP/IP printer (1 KB per 10 ms) receives the LPT2 stream" --slow

# A printer that closes after 2000 bytes: the print fails within seconds.
start_listener closing --close-after 2000
start=$(date +%s)
if timeout 120 wine "$RIPCHECK" print --folder "$WORK/prog" --tcp "127.0.0.1:$PORT" "$WORK/job.ps" </dev/null \
    2>"$WORK/err.txt"; then
  echo "FAIL closing printer: the print succeeded"; fail=1
elif [ $(( $(date +%s) - start )) -gt 30 ]; then
  echo "FAIL closing printer: the failure took $(( $(date +%s) - start )) s"; fail=1
elif grep -q "The printer port refused the data" "$WORK/err.txt"; then echo "ok   closing printer fails the print"
else echo "FAIL closing printer: no destination error"; cat "$WORK/err.txt"; fail=1; fi
stop_listener

# A printer that answers the set-up's test and then no longer listens.
start_listener refusing --refuse-after-test
if timeout 120 wine "$RIPCHECK" print --folder "$WORK/prog" --tcp "127.0.0.1:$PORT" "$WORK/job.ps" </dev/null \
    2>"$WORK/err.txt"; then
  echo "FAIL refused printer: the print succeeded"; fail=1
elif grep -q "Selected TCP/IP port is no longer valid!" "$WORK/err.txt"; then echo "ok   refused printer fails with its message"
else echo "FAIL refused printer: message missing"; cat "$WORK/err.txt"; fail=1; fi
stop_listener

exit $fail
