#!/usr/bin/env bash
# Two raster jobs (Ghostscript's TIFF renderings of two generated EPS jobs)
# gathered on one layout as a spooler pass of a layout queue adds them, then
# flushed by the rule "flush immediately", which prints the layout through
# the print request to LPT2 (a file). The decoded RTL planes must equal
# layoutcheck's composition of the same two files at the places the layout
# gave them, screened with the ordered dither of the "draft" finish from the
# page's origin, bit for bit; nothing is printed outside it.
# Arguments: the ripcheck, rtldecode and layoutcheck programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
LAYOUTCHECK="$3"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2

qm_write_hp_printer_list "$WORK/prog"
qm_write_two_eps "$WORK"
mkdir -p "$WORK/hot"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nCropMarks=0\r\nQMPName=Proofer\r\n' >"$WORK/prog/qmmarlo.ini"
for job in a b; do
  gs -q -dSAFER -dEPSCrop -r300 -sDEVICE=tiff32nc -o "$WORK/hot/$job.tif" "$WORK/$job.eps" >/dev/null
done

: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
if ! wine "$RIPCHECK" print --gather --folder "$WORK/prog" "$WORK/hot/a.tif" "$WORK/hot/b.tif" </dev/null \
    >"$WORK/items.txt" 2>"$WORK/err.txt"; then
  echo "FAIL the gathered layout did not print"; cat "$WORK/err.txt"; exit 1
fi
rm -f "$LINK"
if ! grep -q '^flush Flush immediate - ' "$WORK/items.txt"; then
  echo "FAIL no flush line"; cat "$WORK/items.txt"; exit 1
fi
if [ -e "$WORK/hot/SPOOLER.qlf" ]; then echo "FAIL the spooler layout file was not deleted"; exit 1; fi
if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL the stream does not decode"; cat "$WORK/decode.txt"; exit 1
fi
read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
args=()
for job in a b; do
  read -r _ x y _ < <(grep '^item' "$WORK/items.txt" | sed -n "$([ $job = a ] && echo 1 || echo 2)p")
  args+=("$WORK/hot/$job.tif" "$x" "$y")
done
if ! wine "$LAYOUTCHECK" --dpi "$DPI" "$WORK/composed.pam" "${args[@]}" >"$WORK/composed.txt" 2>"$WORK/err.txt"; then
  echo "FAIL layoutcheck failed"; cat "$WORK/err.txt"; exit 1
fi

if python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY'
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pam, pbm
matrix = load_matrix(screening)
items = [list(map(int, l.split()[1:])) for l in open(work + '/items.txt') if l.startswith('item')]
assert len(items) == 2, 'two gathered items: %s' % items
assert items[0][:2] != items[1][:2], 'the items share a place'
cw, ch, composed = pam(work + '/composed.pam')
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8
assert cw <= w and ch <= h, 'composed page %dx%d larger than the printed %dx%d' % (cw, ch, w, h)
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane -> CMYK sample
bad = 0
for p in range(4):
    expect = bytearray(rb * h)
    for Y in range(ch):
        t = matrix[Y & 15]
        row = composed[Y * cw * 4:(Y + 1) * cw * 4]
        for X in range(cw):
            if t[X & 15] < row[X * 4 + order[p]]:
                expect[Y * rb + X // 8] |= 0x80 >> (X % 8)
    got = planes[p][2][:rb * h]
    if bytes(expect) != bytes(got):
        i = next(i for i in range(rb * h) if got[i] != expect[i])
        print('plane %d differs first at row %d byte %d: got %02x expected %02x' % (p, i // rb, i % rb, got[i], expect[i]))
        bad = 1
    elif not any(got):
        print('plane %d is blank' % p); bad = 1
sys.exit(bad)
PY
then echo "ok   a gathered layout flushed by its rule prints layoutcheck's composition of its items"
else echo "FAIL the printed planes are not layoutcheck's composition"; cat "$WORK/items.txt" "$WORK/composed.txt"; exit 1; fi
