#!/usr/bin/env bash
# A multipage document made with groff (24 A4 pages), a three-page PDF and
# PostScript jobs that give no page count
# printed with `ripcheck print` on first-start settings with a roll wide enough for A4, each page on a
# layout of its own (LayoutMultipage off): the job thread prints every layout
# of the job, so the decoded HP RTL stream holds every page, in order, each
# equal to Ghostscript's rendering of that page screened with the ordered
# dither of the "draft" finish from the page's origin. While it prints, the
# processing bar's job pane (read with SB_GETTEXT, --status-texts) counts the
# pages: "(Page n of m)", n going up. A one-page job printed with two copies
# (the printer settings' Copies, --copies) prints twice, each copy equal to
# Ghostscript's page, the bar counting "(Copy 1 of 2)" then "(Copy 2 of 2)"
# after the job's name as the first copy's bar showed it.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
qm_write_hp_printer_list "$WORK/prog"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Misc]\r\nLayoutMultipage=0 0 0 0\r\n[Printer Options]\r\nQMPName=Proofer\r\nCurrImageArea=61200 144000\r\n' >"$WORK/prog/qmmarlo.ini"

qm_write_three_pages "$WORK/three.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/three.pdf" "$WORK/three.ps" >/dev/null

# A groff manual of 24 A4 pages, each with its number in large type.
{
  printf '.ps 10\n.vs 12\n'
  for n in $(seq 1 24); do
    printf '.ps 48\n.vs 56\nPage %d\n.ps 10\n.vs 12\n.sp\n' "$n"
    printf 'Section %d of the manual. The quick brown fox jumps over the lazy dog. ' "$n"
    printf 'Lorem ipsum dolor sit amet.\n'
    [ "$n" -lt 24 ] && printf '.bp\n'
  done
} >"$WORK/manual.ms"
groff -Tps -P-pa4 "$WORK/manual.ms" >"$WORK/manual.ps" 2>/dev/null
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/manual.pdf" "$WORK/manual.ps" >/dev/null

# check NAME JOB PAGES [COPIES]
check() {
  local name="$1" job="$2" pages="$3" copies="${4:-1}"
  rm -f "$WORK"/decoded_* "$WORK"/ref_*
  local printed=1
  qm_print_to_port "$WORK/port.out" wine "$RIPCHECK" print --folder "$WORK/prog" --planes "Z:$WORK/screened" --status-texts \
    --copies "$copies" "$job" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" || printed=0
  if [ "$printed" = 0 ]; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL $name: the stream does not decode"; cat "$WORK/decode.txt"; fail=1; return
  fi
  read -r _ DPI _ < <(grep '^dpi' "$WORK/out.txt")
  gs -q -dSAFER -r"$DPI" -sDEVICE=pamcmyk32 -o "$WORK/ref_%d.pam" "$job" >/dev/null
  if python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$pages" "$(dirname "$0")" "$copies" <<'PY'
import os, re, sys
work, screening, pages, copies = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[5])
sys.path.insert(0, sys.argv[4])
from ordered_dither import load_matrix, pam, pbm, screen_row
matrix = load_matrix(screening)
decoded = sorted(int(m.group(1)) for f in os.listdir(work) for m in [re.match(r'decoded_p(\d+)_0\.pbm$', f)] if m)
if decoded != list(range(1, pages * copies + 1)):
    print('decoded pages %s, expected %d' % (decoded, pages * copies)); sys.exit(1)
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane K C M Y -> CMYK sample
bad = 0
for page in range(1, pages * copies + 1):
    rw, rh, raster = pam('%s/ref_%d.pam' % (work, (page - 1) % pages + 1))
    for p in range(4):
        w, h, rows = pbm('%s/decoded_p%d_%d.pbm' % (work, page, p))
        rb = (w + 7) // 8
        if h != rh or w < rw:
            print('page %d plane %d is %dx%d, Ghostscript %dx%d' % (page, p, w, h, rw, rh)); bad = 1; break
        for Y in range(rh):
            samples = raster[Y * rw * 4 + order[p]:(Y + 1) * rw * 4:4]
            if screen_row(samples, Y, matrix, rb) != rows[Y * rb:(Y + 1) * rb]:
                print('page %d plane %d differs first at row %d' % (page, p, Y)); bad = 1; break
sys.exit(bad)
PY
  then echo "ok   $name: $pages pages x $copies print in order as Ghostscript renders them"
  else echo "FAIL $name"; cat "$WORK/decode.txt" "$WORK/err.txt"; fail=1; fi
  if [ "$copies" -gt 1 ]; then
    # The copy counters: every copy, in order.
    local copied
    copied=$(sed -n "s/^status .* (Copy \([0-9]*\) of $copies)\$/\1/p" "$WORK/out.txt" | uniq | tr '\n' ' ')
    if [ "$copied" = "$(seq -s ' ' 1 "$copies") " ]; then echo "ok   $name: the processing bar counted copies $copied"
    else echo "FAIL $name: the processing bar's copy counters: '$copied'"; grep '^status' "$WORK/out.txt"; fail=1; fi
    # Every copy's bar names the job as the first copy's did (a pass turns
    # its title to capitals).
    local names
    names=$(sed -n "s/^status \(.*\) (Copy [0-9]* of $copies)\$/\1/p" "$WORK/out.txt" | sort -u)
    if [ "$(printf '%s\n' "$names" | wc -l)" = 1 ] && [ "$names" != "$(printf '%s' "$names" | tr a-z A-Z)" ]; then
      echo "ok   $name: every copy's bar names the job '$names'"
    else echo "FAIL $name: the copies' bars name the job: $(printf '%s' "$names" | tr '\n' '|')"; fail=1; fi
    return
  fi
  # The page counters the processing bar showed: each of this job, in order.
  local counters
  counters=$(sed -n "s/^status .* (Page \([0-9]*\) of $pages)\$/\1/p" "$WORK/out.txt" | tr '\n' ' ')
  if [ -n "$counters" ] && python3 -c "import sys; n = [int(v) for v in sys.argv[1:]]; sys.exit(0 if n == sorted(set(n)) and n[0] >= 1 and n[-1] <= $pages and ($pages < 10 or len(n) >= 3) else 1)" $counters
  then echo "ok   $name: the processing bar counted pages $counters of $pages"
  else echo "FAIL $name: the processing bar's page counters: '$counters'"; grep '^status' "$WORK/out.txt"; fail=1; fi
}

check "three-page PDF, one page per layout" "$WORK/three.pdf" 3
# PostScript that gives no page count prints every page it has: pages
# counted from the page comments (groff's output without its "%%Pages:"
# line), from a count at the end ("(atend)"), or by running a job that has
# no comments at all.
# (its box comment only: a job without one is set on a Letter page)
sed '1a %%BoundingBox: 0 0 144 72' "$WORK/three.ps" >"$WORK/three_boxed.ps"
check "hand-written three-page PostScript without page comments" "$WORK/three_boxed.ps" 3
printf 'Page one\n.bp\nPage two\n.bp\nPage three\n' | groff -Tps -P-pa4 >"$WORK/groff.ps"
grep -q '^%%Pages: 3' "$WORK/groff.ps" || { echo "FAIL groff wrote no page count"; fail=1; }
sed '/^%%Pages:/d' "$WORK/groff.ps" >"$WORK/groff_no_count.ps"
check "groff PostScript without %%Pages:" "$WORK/groff_no_count.ps" 3
sed 's/^%%Pages: 3/%%Pages: (atend)/; s/^%%Trailer/%%Trailer\n%%Pages: 3/' "$WORK/groff.ps" >"$WORK/groff_atend.ps"
check "groff PostScript with %%Pages: (atend)" "$WORK/groff_atend.ps" 3
gs -q -dSAFER -sDEVICE=pdfwrite -dFirstPage=1 -dLastPage=1 -o "$WORK/one.pdf" "$WORK/three.pdf" >/dev/null
check "one-page PDF, two copies" "$WORK/one.pdf" 1 2
check "24-page groff manual, one page per layout" "$WORK/manual.pdf" 24
exit $fail
