#!/usr/bin/env bash
# DCS 2.0 single-file jobs: four process plates and two spot plates, each an
# EPS Ghostscript's eps2write made, joined behind a composite under a header
# whose "%%PlateFile:" lines give their offsets. Printed through --stage inks,
# each process ink equals Ghostscript's own grey rendering of its plate (as
# ink: 255 - grey), and each spot plate prints through the custom colour its
# "%%CMYKCustomColor:" line gives, at full and partial tints. A file whose plate line is malformed is
# not a job.
# On an 8-ink printer (a Marlo L45 with "8 colors", whose first-start ink set
# has Hexachrome Orange and Green, Light Cyan and Light Magenta as inks 5-8),
# printed to LPT2: a plate named as an extra ink prints on that ink alone, and
# a light ink's plate, made from its process ink, prints as the spot colour of
# its name (screened planes equal to those of a spot plate of its values).
# On a layout beside an EPS job (HP printer, "draft" finish), the DCS item
# prints its plates' inks at its place: the decoded planes equal those inks
# and Ghostscript's rendering of the EPS, screened from the page origin.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_plain_inks_folder "$WORK/prog"

# Each plate: solid and half-tone fills, and a grey image, on its own part of
# the page; the spot plate a full patch where no process plate has ink.
plate() { # name x
  cat <<PS
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
1 setgray 0 0 144 72 rectfill
0 setgray $2 4 20 30 rectfill
0.5 setgray $2 40 20 20 rectfill
gsave $(($2 + 2)) 64 translate 16 6 scale 4 2 8 [4 0 0 2 0 0] {<00407fff 20a0c0e0>} image grestore
showpage
PS
}
x=4
for name in Cyan Magenta Yellow Black; do
  plate "$name" $x >"$WORK/$name.ps"
  x=$((x + 24))
done
cat >"$WORK/Spot.ps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
1 setgray 0 0 144 72 rectfill
0 setgray 110 10 30 50 rectfill
showpage
PS
# A second spot plate at partial tints: flat 50 % and 20 % patches, one over
# the Magenta plate's solid fill, and a grey image, each printing through its
# custom colour's tint curves added to the process inks (saturating).
cat >"$WORK/Tint.ps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
1 setgray 0 0 144 72 rectfill
0.5 setgray 24 2 24 14 rectfill
0.8 setgray 60 2 20 14 rectfill
gsave 84 2 translate 24 12 scale 8 1 8 [8 0 0 1 0 0] {<0020406080a0c0ff>} image grestore
showpage
PS
for name in Cyan Magenta Yellow Black Spot Tint; do
  gs -q -dSAFER -sDEVICE=eps2write -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -o "$WORK/$name.eps" "$WORK/$name.ps"
  gs -q -dSAFER -sDEVICE=pgmraw -r72 -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA -o "$WORK/$name.pgm" "$WORK/$name.eps"
done

# join_dcs OUT "NAME=FILE|..." [CUSTOM...]: the DCS file OUT: header,
# composite, then the plates ($WORK/FILE.eps) at the offsets it names, each
# CUSTOM a "%%CMYKCustomColor:" line's value.
join_dcs() {
  python3 - "$WORK" "$@" <<'PY'
import sys
work, out, spec = sys.argv[1:4]
customs = sys.argv[4:]
names = [tuple(p.split('=')) for p in spec.split('|')]
plates = [open('%s/%s.eps' % (work, f), 'rb').read() for _, f in names]
composite = b'0 0 0 1 setcmykcolor 0 0 144 72 rectfill\nshowpage\n%%EOF\n'
def header(offsets):
    lines = [b'%!PS-Adobe-3.0 EPSF-3.0', b'%%BoundingBox: 0 0 144 72', b'%%Title: dcs test']
    for (name, _), off, data in zip(names, offsets, plates):
        lines.append(b'%%%%PlateFile: (%s) EPS #%010d %d' % (name.encode(), off, len(data)))
    lines += [b'%%CMYKCustomColor: ' + c.encode() for c in customs]
    lines.append(b'%%EndComments')
    return b'\n'.join(lines) + b'\n'
head = header([0] * len(plates))
offsets, at = [], len(head) + len(composite)
for data in plates:
    offsets.append(at)
    at += len(data)
open(out, 'wb').write(header(offsets) + composite + b''.join(plates))
PY
}
join_dcs "$WORK/job.eps" "Cyan=Cyan|Magenta=Magenta|Yellow=Yellow|Black=Black|Quill Spot 7=Spot|Quill Tint 8=Tint" \
  "0 0.91 0.76 0 (Quill Spot 7)" "0.3 0.45 0 0.1 (Quill Tint 8)"
# A plate line without "EPS": the file is not a job.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d.replace(b"(Cyan) EPS", b"(Cyan) PDF", 1))' \
  "$WORK/job.eps" "$WORK/bad.eps"

if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/job.eps" "$WORK/job.pam" 2>"$WORK/err.txt"; then
  bad "the DCS job did not print"
  cat "$WORK/err.txt"
else
  python3 - "$WORK" "$(dirname "$0")" <<'PY' && ok "each plate prints on its ink: process plates equal Ghostscript's, spots their custom colours at every tint" || bad "the DCS job's inks differ from its plates"
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from ordered_dither import pam, pnm
def read(name):
    if name.endswith('.pam'):
        w, h, data = pam(name)
        return w, h, len(data) // (w * h), data
    w, h, data = pnm(name)
    return w, h, 1, data
w, h, d, inks = read(work + '/job.pam')
if (w, h, d) != (144, 72, 4):
    print('inks page', w, h, d); sys.exit(1)
spot = read(work + '/Spot.pgm')[3]
tint = read(work + '/Tint.pgm')[3]
# The tint curves of a custom colour: ink amount a (hundredths of a
# per cent) at tint byte v is v * a / 10000, rounded half up.
def curve(a, v):
    return (v * a + 5000) // 10000
tintInks = [3000, 4500, 0, 1000]
bad = 0
partial = 0
for c, name in enumerate(['Cyan', 'Magenta', 'Yellow', 'Black']):
    pw, ph, _, grey = read('%s/%s.pgm' % (work, name))
    if (pw, ph) != (w, h):
        print(name, 'plate size', pw, ph); sys.exit(1)
    for i in range(w * h):
        want = 255 - grey[i]
        s = 255 - spot[i]
        if s:  # the spot patch: the custom colour 0 91 76 0 %
            want = {0: 0, 1: 232, 2: 194, 3: 0}[c] if s == 255 else None
        t = 255 - tint[i]
        if t and want is not None:
            want = min(255, want + curve(tintInks[c], t))
            partial += t != 255 and c == 1
        if want is not None and inks[i * 4 + c] != want:
            if bad < 8: print(name, 'at', i % w, i // w, 'ink', inks[i * 4 + c], 'want', want)
            bad += 1
if partial < 500:
    print('only', partial, 'partial-tint pixels checked'); bad += 1
sys.exit(1 if bad else 0)
PY
fi
if wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/bad.eps" "$WORK/bad.pam" 2>"$WORK/err.txt"; then
  bad "a DCS file with a malformed plate line printed"
elif grep -q "is not a job file" "$WORK/err.txt"; then ok "a DCS file with a malformed plate line is not a job"
else bad "a malformed DCS file failed otherwise"; cat "$WORK/err.txt"; fi

# The 8-ink printer.
qm_first_start_folder "$WORK/eight" "$RIPCHECK"
qm_write_marlo_l45_list "$WORK/eight"
qm_set_ini "$WORK/eight/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,8 colors,0,0,0,0,0"
gs -q -dSAFER -sDEVICE=pgmraw -r180 -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA -o "$WORK/Spot180.pgm" \
  "$WORK/Spot.eps"
join_dcs "$WORK/extra.eps" "Cyan=Cyan|Magenta=Magenta|Yellow=Yellow|Black=Black|Hexachrome Orange=Spot|Light Cyan=Tint"
join_dcs "$WORK/asspot.eps" "Cyan=Cyan|Magenta=Magenta|Yellow=Yellow|Black=Black|Quill LC=Tint" "0.5 0 0 0 (Quill LC)"
if ! qm_print_planes "$WORK/eight" "$WORK/extra.eps" extra ||
    ! qm_print_planes "$WORK/eight" "$WORK/asspot.eps" asspot; then
  bad "a DCS job did not print on the 8-ink printer"
else
  python3 - "$WORK" "$(dirname "$0")" <<'PY' && ok "on 8 inks an extra-ink plate prints on its ink, a light ink's plate as its spot colour" ||
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from ordered_dither import pnm
bad = 0
for c in ['c', 'm', 'y', 'k', 'e6', 'e7', 'e8']:
    if pnm('%s/extra_%s.pbm' % (work, c)) != pnm('%s/asspot_%s.pbm' % (work, c)):
        print('plane', c, 'differs from the job with a spot plate'); bad = 1
w, h, e5 = pnm(work + '/extra_e5.pbm')
pw, ph, plate = pnm(work + '/Spot180.pgm')
if (w, h) != (pw, ph) or any(pnm(work + '/asspot_e5.pbm')[2]):
    print('ink 5: %dx%d, plate %dx%d, or dots without the plate' % (w, h, pw, ph)); sys.exit(1)
solid = [e5[i] for i in range(w * h) if plate[i] == 0]
blank = [e5[i] for i in range(w * h) if plate[i] == 255]
if not solid or not all(solid) or any(blank):
    print('ink 5: %d of %d solid plate pixels inked, %d dots off the plate' % (sum(solid), len(solid), sum(blank)))
    bad = 1
sys.exit(bad)
PY
    bad "extra-ink plates on 8 inks"
fi

# A layout: the DCS job beside an EPS job.
mkdir -p "$WORK/hp"
qm_write_hp_printer_list "$WORK/hp"
qm_write_two_eps "$WORK"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
  >"$WORK/hp/qmmarlo.ini"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
status=0
timeout 300 wine "$RIPCHECK" print --layout --folder "$WORK/hp" "$WORK/job.eps" "$WORK/b.eps" </dev/null \
  >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
rm -f "$LINK"
if [ $status != 0 ]; then
  bad "the layout with a DCS item did not print"; cat "$WORK/err.txt"
elif ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  bad "the layout's stream does not decode"; cat "$WORK/decode.txt"
else
  read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
  for name in Cyan Magenta Yellow Black Spot Tint; do
    gs -q -dSAFER -sDEVICE=pgmraw -r"$DPI" -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA \
      -o "$WORK/$name.lay.pgm" "$WORK/$name.eps"
  done
  gs -q -dSAFER -dEPSCrop -r"$DPI" -sDEVICE=pamcmyk32 -o "$WORK/b.pam" "$WORK/b.eps" >/dev/null
  python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY' &&
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pam, pbm, pnm
matrix = load_matrix(screening)
items = [list(map(int, l.split()[1:])) for l in open(work + '/items.txt') if l.startswith('item')]
assert len(items) == 2, 'two placed items: %s' % items
# The DCS item's inks: each process plate's ink, the spot plates through
# their custom colours' tint curves.
(x, y, iw, ih), plates = items[0], {}
for name in ['Cyan', 'Magenta', 'Yellow', 'Black', 'Spot', 'Tint']:
    pw, ph, plates[name] = pnm('%s/%s.lay.pgm' % (work, name))
    assert (pw, ph) == (iw, ih), 'the DCS item is %dx%d, its plates %dx%d' % (iw, ih, pw, ph)
spot, tint = [0, 9100, 7600, 0], [3000, 4500, 0, 1000]
dcs = bytearray(iw * ih * 4)
for i in range(iw * ih):
    s, t = 255 - plates['Spot'][i], 255 - plates['Tint'][i]
    for c, name in enumerate(['Cyan', 'Magenta', 'Yellow', 'Black']):
        v = min(255, 255 - plates[name][i] + (s * spot[c] + 5000) // 10000)
        dcs[i * 4 + c] = min(255, v + (t * tint[c] + 5000) // 10000)
bw, bh, b = pam(work + '/b.pam')
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8
expect = [bytearray(rb * h) for _ in range(4)]
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane -> CMYK sample
for (x, y, iw, ih), (rw, raster) in zip(items, [(iw, dcs), (bw, b)]):
    assert rw == iw and x + iw <= w and y + ih <= h, 'item at %d %d (%dx%d) on a %dx%d page' % (x, y, iw, ih, w, h)
    for r in range(ih):
        Y = y + r
        t = matrix[Y & 15]
        for c in range(iw):
            X = x + c
            px = raster[(r * rw + c) * 4:(r * rw + c) * 4 + 4]
            for p in range(4):
                if t[X & 15] < px[order[p]]:
                    expect[p][Y * rb + X // 8] |= 0x80 >> (X % 8)
bad = 0
for p in range(4):
    got = planes[p][2][:rb * h]
    if bytes(expect[p]) != bytes(got):
        i = next(i for i in range(rb * h) if got[i] != expect[p][i])
        print('plane %d differs first at row %d byte %d: got %02x expected %02x' % (p, i // rb, i % rb, got[i], expect[p][i]))
        bad = 1
sys.exit(bad)
PY
    ok "a DCS item on a layout prints its plates' inks at its place beside an EPS job" ||
    { bad "the layout's planes are not the DCS item's inks and the EPS job's rendering"; cat "$WORK/items.txt"; }
fi
exit $fail
