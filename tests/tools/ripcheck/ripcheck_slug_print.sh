#!/usr/bin/env bash
# A CMYK TIFF job named with parentheses printed with `ripcheck print` to
# LPT2 (HP RTL, "draft" dither), once with Slugs off and once on. With slugs
# the layout run renders the job's slug through the interpreter, the page
# begins with the slug strip and the job's rows follow it: the decoded planes
# must equal, bit for bit, Ghostscript's rendering of the program's
# kvlslug.ps with the expected text as a hex string (at the strip's rows),
# then the job's own pixels, all screened from the page origin. Without
# slugs the page is the job's pixels alone.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_write_hp_printer_list "$WORK/prog"
lib="$(winepath -w "$QM_BUILD_DIR/Lib")"
job="$WORK/Job(1).tif"
convert -size 600x120 gradient:'#ff2000-#0030ff' -colorspace CMYK -depth 8 -density 300 -units PixelsPerInch \
  -compress none "$job"
convert "$job" -depth 8 "cmyk:$WORK/job.cmyk"

for slugs in 0 1; do
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n%%Lib%%=%s\r\nTemporaryDirectory=%s\r\n[Misc]\r\nInitialBuffer=1024k\r\n[Printer Options]\r\nQMPName=Proofer\r\nSlugs=%d\r\nSlugHeight=800\r\nSlugLayouts=job\r\nSlugComment=1\r\nSlugCommentLine=C:\\proofs\\x\r\n' \
    "$lib" "$(winepath -w "$WORK/prog/temp")" "$slugs" >"$WORK/prog/qmmarlo.ini"
  rm -f "$WORK"/decoded_*
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  status=0
  wine "$RIPCHECK" print --folder "$WORK/prog" "$job" </dev/null >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
  rm -f "$LINK"
  if [ $status != 0 ]; then echo "FAIL the print with Slugs=$slugs failed"; cat "$WORK/err.txt"; fail=1; continue; fi
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL the stream with Slugs=$slugs does not decode"; cat "$WORK/decode.txt"; fail=1; continue
  fi
  if python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" "$QM_BUILD_DIR/Lib/kvlslug.ps" "$slugs" <<'PY'
import subprocess, sys
work, screening, tools, template, slugs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
sys.path.insert(0, tools)
from ordered_dither import load_matrix, pbm
matrix = load_matrix(screening)
dpi, width, lines = 300, 600, 120
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane -> CMYK sample
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8

# The slug strip (8 pt at 300 dpi, no gap) leads the page, the rendered slug
# centred in it.
strip = h - lines if slugs else 0
rows = []  # each page row: CMYK samples of its first `width` pixels
if slugs:
    prologue = open(template, 'rb').read()
    for marker in (b'ptsize', b'setwid'):
        prologue = prologue.replace(b'10 ' + marker, b'8.00 ' + marker, 1)
    text = 'job(1).tif  C:\\proofs\\x'.encode()
    open(work + '/slug.ps', 'wb').write(prologue + b'<' + text.hex().encode() + b'> show showpage end\n')
    pam = subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-sDEVICE=pamcmyk32', '-r%d' % dpi,
                          '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=8', '-dFIXEDMEDIA',
                          '-o', '-', work + '/slug.ps'], capture_output=True, check=True).stdout
    head, body = pam.split(b'ENDHDR\n', 1)
    fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    gw, gh = int(fields[b'WIDTH']), int(fields[b'HEIGHT'])
    if strip != 33 or gh > strip:
        print('a slug strip of %d rows for a slug of %d, wanted 33' % (strip, gh)); sys.exit(1)
    first = max(0, (strip - gh) >> 1)
    blank = bytes(width * 4)
    slug = [body[y * gw * 4: y * gw * 4 + width * 4] for y in range(gh)]
    rows = [slug[y - first] if first <= y < first + gh else blank for y in range(strip)]
    inked = sum(1 for r in rows for k in range(3, len(r), 4) if r[k])
    if inked < 100:
        print('the slug Ghostscript renders holds no text'); sys.exit(1)
image = open(work + '/job.cmyk', 'rb').read()
rows += [image[y * width * 4:(y + 1) * width * 4] for y in range(lines)]
if (w, h) != (width, len(rows)):
    print('the page is %d x %d, wanted %d x %d' % (w, h, width, len(rows))); sys.exit(1)

bad = 0
for p in range(4):
    got = planes[p][2]
    for y, row in enumerate(rows):
        t = matrix[y & 15]
        want = bytearray(rb)
        for x in range(width):
            if t[x & 15] < row[x * 4 + order[p]]:
                want[x // 8] |= 0x80 >> (x % 8)
        if bytes(want) != got[y * rb:(y + 1) * rb]:
            where = 'slug strip' if y < strip else 'job row %d' % (y - strip)
            print('plane %d differs at page row %d (%s)' % (p, y, where)); bad = 1
            break
print('page %d x %d, slug strip %d rows' % (w, h, strip))
sys.exit(bad)
PY
  then echo "ok   Slugs=$slugs: the page is the slug Ghostscript renders, then the job's rows"
  else echo "FAIL Slugs=$slugs: the printed planes are not the slug and the job"; cat "$WORK/decode.txt"; fail=1; fi
done
exit $fail
