#!/usr/bin/env python3
"""A TCP/IP printer stand-in on 127.0.0.1 for the print tests.

tcp_printer.py PORTFILE OUTPREFIX [--port N] [--slow] [--close-after N]
               [--refuse-after-test] [--seconds S]
Listens on port N (0: a free one, written to PORTFILE), accepts every
connection and writes what connection k brought to OUTPREFIX.k, then
OUTPREFIX.k.done. --slow: a 1 KB receive buffer, 1 KB read every 10 ms.
--close-after N: closes a connection once it brought N bytes.
--refuse-after-test: stops listening after the first connection that brings
nothing (the set-up's connection test), so the print's connect is refused.
It ends by itself after S seconds (60)."""
import argparse, os, socket, threading, time

parser = argparse.ArgumentParser()
parser.add_argument('portfile')
parser.add_argument('prefix')
parser.add_argument('--port', type=int, default=0)
parser.add_argument('--slow', action='store_true')
parser.add_argument('--close-after', type=int, default=0)
parser.add_argument('--refuse-after-test', action='store_true')
parser.add_argument('--seconds', type=float, default=60)
args = parser.parse_args()
deadline = time.time() + args.seconds

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
if args.slow:
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
listener.bind(('127.0.0.1', args.port))
listener.listen(5)
listener.settimeout(0.2)
with open(args.portfile + '.part', 'w') as f:
    f.write('%d\n' % listener.getsockname()[1])
os.rename(args.portfile + '.part', args.portfile)

def serve(connection, k):
    connection.settimeout(0.2)
    got = bytearray()
    while time.time() < deadline:
        try:
            data = connection.recv(1024 if args.slow else 65536)
        except socket.timeout:
            continue
        except OSError:
            break
        if not data:
            break
        got += data
        if args.close_after and len(got) >= args.close_after:
            break
        if args.slow:
            time.sleep(0.01)
    connection.close()
    with open('%s.%d' % (args.prefix, k), 'wb') as f:
        f.write(got)
    open('%s.%d.done' % (args.prefix, k), 'w').close()
    return len(got)

k = 0
while time.time() < deadline:
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        continue
    k += 1
    if args.refuse_after_test:
        if serve(connection, k) == 0:
            listener.close()
            break
        continue
    threading.Thread(target=serve, args=(connection, k), daemon=True).start()
# Leave the serving threads their time, within the bound.
while time.time() < deadline and threading.active_count() > 1:
    time.sleep(0.1)
