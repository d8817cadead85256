#!/usr/bin/env bash
# Linearisation measurement files through `ripcheck linfile`, one small
# fixture per dialect: a CGATS export written by lcms2's cmsIT8 (its stored
# tables must equal what cmsIT8 reads back, x 100), a ChromaCapture export of
# 84 patches in four channels, an instrument file (C05 is channel 2), a chart
# file and a plain file ("Cyan 5%" is channel 0), with their edge cases; an
# identity measurement gives identity tables and a power-law density curve a
# table within one level of lcms2's reverse of the same tabulated curve.
set -euo pipefail
RIPCHECK="$1"
CMSREF="$QM_BUILD_DIR/tests/tools/cmsref/cmsref"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0
dir="$WORK/folder"
mkdir -p "$dir"
printf '%s\r\n' '[Linearize]' 'Linearize=1' >"$dir/qmmarlo.ini"
run() { wine "$RIPCHECK" linfile --folder "$dir" "$@"; }

# ---- fixtures ----
"$CMSREF" cgats "$WORK/cgats.txt" "$WORK/cgats_values.txt"
python3 - "$WORK" <<'PY'
import sys
w = sys.argv[1]
def write(name, lines): open(w + '/' + name, 'w', newline='').write('\r\n'.join(lines) + '\r\n')
# ChromaCapture: 84 patches, four status keywords, a name, four densities, L*a*b*.
rows = ['P%d %.2f %.2f %.2f %.2f %.1f %.1f %.1f' % (i + 1, *[0.1 + (0.07 * (i % 21) if d == i // 21 else 0.01) for d in range(4)],
        90 - i % 21, 1.0, -1.0) for i in range(84)]
write('chromacapture.txt', ['ChromaCapture export', 'PATCHES 84', 'KEYWORD "STATUS_C"', 'KEYWORD "STATUS_M"',
      'KEYWORD "STATUS_Y"', 'KEYWORD "STATUS_K"', 'NUMBER_OF_FIELDS 8', 'BEGIN_DATA'] + rows + ['END_DATA'])
# Instrument file: channels by the name's first letter, any case.
write('instrument.txt', ['KVL LIN SpectroCam export', 'BEGIN_DATA', 'C00 0.1 0.2 0.3 0.4', 'C05 0.5 0.6 0.7 0.8',
      'c10 0.9 1.0 1.1 1.2', 'a00 0.3 0.1 0.1 0.1', 'A05 0.6 0.1 0.1 0.1', 'z00 9 9 9 9', 'END_DATA'])
# Chart file: 21 points a channel, densities then L*a*b*.
chart = ['%.3f %.3f %.3f %.3f %.1f %.1f %.1f' % (*[0.05 + (0.07 * k if d == ch else 0.0) for d in range(4)], 95 - 3 * k, -k, k)
         for ch in range(4) for k in range(21)]
write('chart.txt', ['Quillmarch Pulse Lin', 'BEGIN_DATA'] + chart)
# Plain file: quoted names, channel by first letter (b is none); negative densities become 0.
write('plain.txt', ['Measured by hand', 'BEGIN_DATA', '"Cyan 0%" 0.05 0.05 0.05 0.05', '"Cyan 5%" 0.2 0.1 0.1 0.1',
      '"cyan 100%" 1.4 0.2 0.1 0.1', '"K 0%" -0.1 0.0 0.0 -0.03', '"K 100%" 0.1 0.1 0.1 1.6', '"Black" 1 1 1 1', '"Xtra" 1 1 1 1'])
# Edge cases.
write('foreign.txt', ['CGATS.17', 'ORIGINATOR "Another Program"', 'NUMBER_OF_FIELDS 11', 'NUMBER_OF_SETS 84', 'BEGIN_DATA',
      '95 0 0 0.05 0.05 0.05 0.05 1 1 1 1', 'END_DATA'])
write('fivefields.txt', ['CGATS.17', 'ORIGINATOR "Color Solutions"', 'NUMBER_OF_FIELDS 5', 'NUMBER_OF_SETS 21', 'BEGIN_DATA',
      '95 0 0 0.05 0.05', 'END_DATA'])
write('longchannel.txt', ['plain', 'BEGIN_DATA'] + ['"Magenta %d" 0.5 %.3f 0 0' % (k, 0.01 * k) for k in range(130)])
write('nodata.txt', ['Quillmarch chart', 'no data here'])
open(w + '/empty.txt', 'w').close()
# Identity: densities equal to the tone, 21 points in every process channel.
write('identity.txt', ['Quillmarch Pulse Lin', 'BEGIN_DATA'] +
      ['%.4f %.4f %.4f %.4f 50 0 0' % tuple(k / 20 if d == ch else 0.0 for d in range(4)) for ch in range(4) for k in range(21)])
# A power-law density curve (x^2.2 x 1.5) in cyan, 21 points in the
# hundredths the settings tables keep.
power = ['%.2f' % (round(150 * (k / 20) ** 2.2) / 100) for k in range(21)]
open(w + '/power_samples.txt', 'w').write(' '.join(power))
write('power.txt', ['Quillmarch Pulse Lin', 'BEGIN_DATA'] +
      ['%s 0 0 0 50 0 0' % v for v in power] + ['0 %.4f 0 0 50 0 0' % (k / 20) for k in range(21)])
PY

# ---- checks ----
check() { # name, python condition over the parsed output, FILE and options...
  local name="$1" condition="$2"
  shift 2
  run "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" || true
  local status=0
  python3 - "$WORK/$name.out" "$WORK/$name.err" "$condition" "$WORK" <<'PY' || status=1
import sys
out = open(sys.argv[1]).read().splitlines()
err = open(sys.argv[2]).read()
work = sys.argv[4]
result = int(out[0].split()[1]) if out else -1
ch = {}
for line in out:
    f = line.split()
    if f and f[0] == 'channel':
        c = int(f[1]); i = f.index('points'); j = f.index('lab'); k = f.index('targets')
        ch[c] = {'count': int(f[3]), 'points': list(map(int, f[i + 1:j])), 'lab': list(map(int, f[j + 1:k]))}
lin8 = {int(l.split()[1]): list(map(int, l.split()[2:])) for l in out if l.startswith('lin8 ')}
lin16 = {int(l.split()[1]): list(map(int, l.split()[2:])) for l in out if l.startswith('lin16 ')}
status = [l[7:] for l in out if l.startswith('status ')]
ok = eval(sys.argv[3])
sys.exit(0 if ok else 1)
PY
  if [ $status -eq 0 ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name"
    cut -c1-300 "$WORK/$name.out"
    cat "$WORK/$name.err"
    fail=1
  fi
}
cgats_expect() {
  python3 - "$WORK/cgats_values.txt" <<'PY'
import sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1])]
def stored(v): return int((round(v * 1000) + (5 if v >= 0 else -5)) / 10)
print(repr({c: {'points': [stored(r[3 + c]) for r in rows[21 * c:21 * c + 21]],
                'lab': [stored(v) for r in rows[21 * c:21 * c + 21] for v in r[:3]]} for c in range(4)}))
PY
}
CGATS_EXPECTED="$(cgats_expect)"
check cgats "result == 1 and all(ch[c]['points'] == $CGATS_EXPECTED[c]['points'] and ch[c]['lab'] == $CGATS_EXPECTED[c]['lab'] for c in range(4)) and ch[4]['count'] == 0" "$WORK/cgats.txt"
check chromacapture "result == 1 and [ch[c]['count'] for c in range(8)] == [21] * 4 + [0] * 4 and ch[0]['points'][20] == 150 and ch[3]['points'][0] == 10 and len(ch[0]['lab']) == 63" "$WORK/chromacapture.txt"
check instrument "result == 1 and ch[2]['points'] == [30, 70, 110] and ch[0]['points'] == [30, 60] and ch[1]['count'] == 0 and ch[3]['count'] == 0 and status == ['Linearization table missing data - \"magenta\"', 'Linearization table missing data - \"black\"']" "$WORK/instrument.txt"
check chart "result == 1 and [ch[c]['count'] for c in range(4)] == [21] * 4 and ch[1]['points'][20] == 145 and ch[1]['lab'][:3] == [9500, 0, 0]" "$WORK/chart.txt"
check plain "result == 1 and ch[0]['points'] == [5, 20, 140] and ch[3]['points'] == [0, 160] and ch[0]['lab'] == []" "$WORK/plain.txt"
check foreign_originator "result == 0 and status == ['$(echo "$WORK/foreign.txt" | tr a-z/ A-Z\\\\ | sed 's/^/Z:/') - Linearization file is missing or in error!']" "$WORK/foreign.txt"
check five_fields "result == 0 and 'Linearization file is missing or in error!' in status[0]" "$WORK/fivefields.txt"
check point_128_ignored "result == 1 and ch[1]['count'] == 127 and ch[1]['points'][126] == 126" "$WORK/longchannel.txt"
check no_begin_data "result == 0 and 'Linearization file is missing or in error!' in status[0]" "$WORK/nodata.txt"
check empty "result == 0 and 'Linearization file is missing or in error!' in status[0]" "$WORK/empty.txt"
check missing "result == 0 and 'box 200' in err" "$WORK/absent.txt"
check identity "result == 1 and all(lin8[c] == list(range(256)) for c in range(8)) and all(lin16[c] == list(range(4096)) for c in range(8))" --deep "$WORK/identity.txt"
"$CMSREF" reverse 256 $(cat "$WORK/power_samples.txt") >"$WORK/reverse8.txt"
"$CMSREF" reverse 4096 $(cat "$WORK/power_samples.txt") >"$WORK/reverse16.txt"
# (level 0 maps to 0 by rule; lcms2 puts it inside the curve's flat start)
check power_law "result == 1 and lin8[0][0] == 0 and max(abs(a - float(b)) for a, b in list(zip(lin8[0], open(work + '/reverse8.txt')))[1:]) <= 1 and max(abs(a - float(b)) for a, b in list(zip(lin16[0], open(work + '/reverse16.txt')))[1:]) <= 1 and lin8[1] == list(range(256))" --deep "$WORK/power.txt"
exit $fail
