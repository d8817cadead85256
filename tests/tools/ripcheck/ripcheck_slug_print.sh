#!/usr/bin/env bash
# A CMYK TIFF job named with parentheses printed with `ripcheck print` to
# LPT2 (HP RTL, "draft" dither), once with Slugs off and once on. With slugs
# the layout run renders the job's slug through the interpreter, the page
# begins with the slug strip and the job's rows follow it: the decoded planes
# must equal, bit for bit, Ghostscript's rendering of the program's
# kvlslug.ps with the expected text as a hex string (at the strip's rows),
# then the job's own pixels, all screened from the page origin. Without
# slugs the page is the job's pixels alone.
# Then two TIFF jobs side by side on one layout (`--layout`), with a slug
# strip of 48 rows (type and gap) per image: each strip holds Ghostscript's
# slug of its job, cut at the image's width, and the page below the strips
# equals, bit for bit, the page printed without slugs; with one slug for the
# whole layout, its strip spans the page above both images. With the matte
# finish, whose ink rows reach the printer unscreened, the strips are
# dithered as the draft finish dithers them. The two images' own HP streams
# on one layout are composed from their packed planes (the second item
# starting inside a byte): each item's planes print bit for bit as in its
# stream, and with SlugsAboveRTL each gets its strip, dithered by the
# composer; without it, none.
# An EPS job printed by itself gets a strip only with SlugsAboveRTL.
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
import sys
work, screening, tools, template, slugs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
sys.path.insert(0, tools)
from ordered_dither import load_matrix, pbm
from slugref import render_slug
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
    gw, gh, body = render_slug(template, '8.00', 'job(1).tif  C:\\proofs\\x', dpi, 8, work + '/slug.ps')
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

# ---- two images on one layout ----
python3 - "$WORK" <<'PY'
import sys
for name, w, h in (('a(b)', 300, 225), ('x)show(y', 450, 150)):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            out += bytes((x * 255 // (w - 1), y * 255 // (h - 1), 200 if (x // 25) % 2 else 30, 60))
    open('%s/%s.cmyk' % (sys.argv[1], name), 'wb').write(out)
PY
convert -size 300x225 -depth 8 "cmyk:$WORK/a(b).cmyk" -density 300 -units PixelsPerInch -compress none "$WORK/a(b).tif"
convert -size 450x150 -depth 8 "cmyk:$WORK/x)show(y.cmyk" -density 300 -units PixelsPerInch -compress none "$WORK/x)show(y.tif"
# layout_print FOLDER SLUGS SLUGLAYOUTS FINISH ABOVE JOB...: prints the jobs
# on one layout (Slugs=SLUGS, SlugsAboveRTL=ABOVE, placement to the pixel)
# to LPT2 and decodes the stream into $WORK/FOLDER.
layout_print() {
  local folder="$1" on="$2" kind="$3" finish="$4" above="$5" status=0
  shift 5
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=%s\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n%%Lib%%=%s\r\nTemporaryDirectory=%s\r\n[Misc]\r\nInitialBuffer=1024k\r\nPreciseLayoutPlacement=1\r\n[Printer Options]\r\nQMPName=Proofer\r\nSlugs=%d\r\nSlugsAboveRTL=%d\r\nSlugHeight=800\r\nSlugGap=360\r\nSlugMargin=-1\r\nSlugLayouts=%s\r\n' \
    "$finish" "$lib" "$(winepath -w "$WORK/prog/temp")" "$on" "$above" "$kind" >"$WORK/prog/qmmarlo.ini"
  rm -rf "$WORK/$folder"; mkdir "$WORK/$folder"
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  wine "$RIPCHECK" print --layout --folder "$WORK/prog" "$@" </dev/null >"$WORK/$folder/items.txt" 2>"$WORK/err.txt" ||
    status=$?
  rm -f "$LINK"
  if [ $status != 0 ] || ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/$folder/decoded" </dev/null \
      >"$WORK/$folder/decode.txt" 2>&1; then
    echo "FAIL the layout print into $folder (Slugs=$on) failed or does not decode"; cat "$WORK/err.txt"; exit 1
  fi
}
# Runs: folder suffix, Slugs, SlugLayouts, Finish.
for run in "0 0 job draft" "1 1 job draft" "2 1 layout draft" "3 0 job matte" "4 1 job matte"; do
  read -r slugs on kind finish <<<"$run"
  layout_print "layout$slugs" "$on" "$kind" "$finish" 0 "$WORK/a(b).tif" "$WORK/x)show(y.tif"
done
# The same two images as printer-ready HP streams of their own prints: a
# layout of them is composed from their packed planes, without conversion
# or screening; their strips (only with SlugsAboveRTL) are dithered by the
# composer. Folders: ready0 no slugs, ready1 slugs, ready2 slugs without
# SlugsAboveRTL.
for name in 'a(b)' 'x)show(y'; do
  layout_print "alone" 0 job draft 0 "$WORK/$name.tif"
  cp "$WORK/port.out" "$WORK/$name.rtl"
  for p in 0 1 2 3; do cp "$WORK/alone/decoded_p1_$p.pbm" "$WORK/$name.rtl_$p.pbm"; done
done
layout_print ready0 0 job draft 0 "$WORK/a(b).rtl" "$WORK/x)show(y.rtl"
layout_print ready1 1 job draft 1 "$WORK/a(b).rtl" "$WORK/x)show(y.rtl"
layout_print ready2 1 job draft 0 "$WORK/a(b).rtl" "$WORK/x)show(y.rtl"
if python3 - "$WORK" "$(dirname "$0")" "$QM_SOURCE_DIR/colour/Screening.cpp" "$QM_BUILD_DIR/Lib/kvlslug.ps" <<'PY'
import sys
work, tools, screening, template = sys.argv[1:5]
sys.path.insert(0, tools)
from ordered_dither import load_matrix, pbm
from slugref import render_slug
matrix = load_matrix(screening)
strip = 33 + 15  # 8 pt of type and 3.6 pt of gap at 300 dpi
order = {0: 3, 1: 0, 2: 1, 3: 2}

# The strips of the page printed with slugs (folder slugged) against the
# slugs Ghostscript renders, dithered from the page's left edge (draft: the
# page's own screening) or from each strip's (matte: the composer's), and
# the images below them against the page printed without (folder plain).
def check_strips(plain_folder, slugged_folder, from_page, what, names=('a(b).tif', 'x)show(y.tif')):
    plain = [pbm('%s/%s/decoded_p1_%d.pbm' % (work, plain_folder, p)) for p in range(4)]
    slugged = [pbm('%s/%s/decoded_p1_%d.pbm' % (work, slugged_folder, p)) for p in range(4)]
    w, h = plain[0][0], plain[0][1]
    rb = (w + 7) // 8
    if (slugged[0][0], slugged[0][1]) != (w, h + strip):
        print('%s: the page with slugs is %d x %d, wanted %d x %d' % (what, slugged[0][0], slugged[0][1], w, h + strip))
        return 1, plain
    items = [list(map(int, l.split()[1:])) for l in open('%s/%s/items.txt' % (work, slugged_folder)) if l.startswith('item ')]
    if len(items) != 2 or any(y != 0 for x, y, iw, ih in items):
        print('%s: the items are not side by side at the top: %s' % (what, items)); return 1, plain
    expect = [bytearray(rb * strip) for _ in range(4)]
    for (x, y, iw, ih), name in zip(items, names):
        gw, gh, body = render_slug(template, '8.00', name, 300, 8, work + '/slug.ps')
        for Y in range(33):
            t = matrix[Y & 15]
            for c in range(iw):
                px = body[(Y * gw + c) * 4:(Y * gw + c) * 4 + 4]
                X = x + c
                for p in range(4):
                    if t[(X if from_page else c) & 15] < px[order[p]]:
                        expect[p][Y * rb + X // 8] |= 0x80 >> (X % 8)
    for p in range(4):
        got = slugged[p][2]
        if bytes(expect[p]) != got[:rb * strip]:
            i = next(i for i in range(rb * strip) if got[i] != expect[p][i])
            print('%s, plane %d: the slug strips differ first at row %d byte %d' % (what, p, i // rb, i % rb)); return 1, plain
        if got[rb * strip:rb * (strip + h)] != plain[p][2][:rb * h]:
            print('%s, plane %d: the images below the strips differ from the page without slugs' % (what, p)); return 1, plain
    if not any(any(e) for e in expect):
        print('%s: the slugs hold no ink' % what); return 1, plain
    return 0, plain

bad, plain = check_strips('layout0', 'layout1', True, 'draft')
bad |= check_strips('layout3', 'layout4', False, 'matte')[0]
w, h = plain[0][0], plain[0][1]
rb = (w + 7) // 8

# One slug over the layout: a strip across the page above both images,
# which move down by it; its rows below the type are blank.
whole = [pbm('%s/layout2/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]
items = [list(map(int, l.split()[1:])) for l in open(work + '/layout2/items.txt') if l.startswith('item ')]
if (whole[0][0], whole[0][1]) != (w, h + strip) or any(y != strip for x, y, iw, ih in items):
    print('the layout slug page is %d x %d with items %s' % (whole[0][0], whole[0][1], items)); bad = 1
else:
    inked = [sum(bin(b).count('1') for p in range(4) for b in whole[p][2][Y * rb:(Y + 1) * rb]) for Y in range(strip)]
    if not any(inked[:33]) or any(inked[33:]):
        print('the layout slug strip is inked in rows %s' % [Y for Y in range(strip) if inked[Y]]); bad = 1
    for p in range(4):
        if whole[p][2][rb * strip:rb * (strip + h)] != plain[p][2][:rb * h]:
            print('plane %d: the images below the layout slug differ from the page without slugs' % p); bad = 1

# The layout of the two printer-ready streams: each item's planes are its
# stream's planes bit for bit at its place, nothing else is inked; with
# slugs (and SlugsAboveRTL) the strips are the slugs dithered from each
# strip's left edge and the items' rows follow unchanged; without
# SlugsAboveRTL the page has no strips.
def bit(plane, x, y):
    w, h, data = plane
    return (data[y * ((w + 7) // 8) + x // 8] >> (7 - x % 8)) & 1
ready = [pbm('%s/ready0/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]
items = [list(map(int, l.split()[1:])) for l in open(work + '/ready0/items.txt') if l.startswith('item ')]
w, h = ready[0][0], ready[0][1]
rb = (w + 7) // 8
if len(items) != 2 or items[1][0] % 8 == 0:
    print('printer-ready layout: the items are %s (the second should start inside a byte)' % items); bad = 1
for p in range(4):
    expect = bytearray(rb * h)
    for (x, y, iw, ih), name in zip(items, ('a(b)', 'x)show(y')):
        src = pbm('%s/%s.rtl_%d.pbm' % (work, name, p))
        if (src[0] + 7) // 8 * 8 < iw or src[1] != ih:
            print('printer-ready layout: %s is %d x %d, placed as %d x %d' % (name, src[0], src[1], iw, ih)); bad = 1
            continue
        for Y in range(ih):
            for X in range(iw):
                if bit(src, X, Y):
                    expect[(y + Y) * rb + (x + X) // 8] |= 0x80 >> ((x + X) % 8)
    if bytes(expect) != ready[p][2][:rb * h]:
        i = next(i for i in range(rb * h) if expect[i] != ready[p][2][i])
        print('printer-ready layout, plane %d: differs from the streams first at row %d byte %d' % (p, i // rb, i % rb)); bad = 1
bad |= check_strips('ready0', 'ready1', False, 'printer-ready', ('a(b).rtl', 'x)show(y.rtl'))[0]
if [pbm('%s/ready2/decoded_p1_%d.pbm' % (work, p)) for p in range(4)] != ready:
    print('printer-ready layout with slugs but without SlugsAboveRTL: the page is not the page without slugs'); bad = 1
sys.exit(bad)
PY
then echo "ok   two images on a layout: each strip is its job's slug (or one slug spans the layout; dithered by the composer with the matte finish), the images print as without slugs, 48 rows down; as printer-ready streams their planes are copied bit for bit, with strips only with SlugsAboveRTL"
else echo "FAIL two images on a layout: the slug strips or the images differ"; cat "$WORK/layout1/items.txt" "$WORK/ready1/items.txt"; fail=1; fi

# ---- a page description printed by itself ----
printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 144 29\n0.2 0.7 0.1 0 setcmykcolor 0 0 144 29 rectfill showpage\n' \
  >"$WORK/page.eps"
for above in 0 1; do
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n%%Lib%%=%s\r\nTemporaryDirectory=%s\r\n[Misc]\r\nInitialBuffer=1024k\r\n[Printer Options]\r\nQMPName=Proofer\r\nSlugs=1\r\nSlugsAboveRTL=%d\r\nSlugHeight=800\r\nSlugLayouts=job\r\n' \
    "$lib" "$(winepath -w "$WORK/prog/temp")" "$above" >"$WORK/prog/qmmarlo.ini"
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  status=0
  wine "$RIPCHECK" print --folder "$WORK/prog" "$WORK/page.eps" </dev/null >/dev/null 2>"$WORK/err.txt" || status=$?
  rm -f "$LINK"
  rows=$((121 + 33 * above))
  if [ $status != 0 ] || ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL the EPS job with SlugsAboveRTL=$above did not print or decode"; cat "$WORK/err.txt"; fail=1
  elif grep -q "^page 1: 600 x $rows pixels" "$WORK/decode.txt"; then
    echo "ok   an EPS job printed by itself with SlugsAboveRTL=$above has $rows rows"
  else
    echo "FAIL the EPS job with SlugsAboveRTL=$above does not have $rows rows"; cat "$WORK/decode.txt"; fail=1
  fi
done
exit $fail
