#!/usr/bin/env bash
# Prints generated PostScript and PDF jobs with ripcheck print (the program's
# own print command, job thread, interpreter, band thread and HP driver) to
# LPT2, which the wine prefix links to a file, then decodes the HP RTL stream
# and checks that its planes are exactly the screened rows the band thread
# handed to the driver (the stream's planes come in the printer's K, C, M, Y
# order); the same for the Zelko printer's raw block. A job printed beside the
# program's PROGRESS dialog shows its lines and percentages, and the dialog's
# Cancel stops it. Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

# A program folder whose current printer is an HP plotter on LPT2.
qm_hp_proofer_folder "$WORK/prog"

cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
<< /PageSize [144 72] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 100 50 rectfill
0 0 1 setrgbcolor 70 5 moveto 140 70 lineto 6 setlinewidth stroke
0 setgray 20 20 moveto 130 60 lineto 4 setlinewidth stroke
0.5 setgray 115 10 20 50 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/job.pdf" "$WORK/job.ps" >/dev/null

# check NAME JOB [ARGS...]: prints JOB (after the jobs and options ARGS, which
# may stop a job with --stop-after and print nothing) and checks its planes.
check() {
  local name="$1" job="$2"
  shift 2
  qm_print "$WORK/prog" "$job" "$name" "$@" || { fail=1; return; }
  if ! grep -q "4 plane(s) (declared -4)" "$WORK/decode.txt"; then
    echo "FAIL $name: not a four-plane KCMY raster"; cat "$WORK/decode.txt"; fail=1; return
  fi
  if qm_compare_planes "$WORK/screened" "$WORK/decoded"; then echo "ok   $name"
  else echo "FAIL $name: the stream's planes are not the screened rows"; fail=1; fi
}

check "PostScript job to LPT2" "$WORK/job.ps"
check "PDF job to LPT2" "$WORK/job.pdf"

# The Zelko printer: the rows go raw in one mode-4 block, each widened to a
# multiple of 32 pixels; its planes are the screened rows too.
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Zelko\r\nModel=none\r\nPort=LPT2\r\n' \
  >"$WORK/prog/qmmarlo.qmp"
check "PostScript job to a Zelko printer on LPT2" "$WORK/job.ps"
grep -q "modes 0x10" "$WORK/decode.txt" || { echo "FAIL the Zelko rows are not one raw block"; cat "$WORK/decode.txt"; fail=1; }
qm_write_hp_printer_list "$WORK/prog"

# Esc 500 ms into a job that never ends: its run ends stopped within a
# second, and the next job of the same program run prints.
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n%%%%EndComments\n{ } loop\n' >"$WORK/loop.ps"
check "a looping job stopped with Esc, then a PostScript job" "$WORK/job.ps" --stop-after 500 "$WORK/loop.ps"
if ms=$(sed -n 's/^stopped: the run ended \([0-9]*\) ms after Esc$/\1/p' "$WORK/out.txt") && [ -n "$ms" ] &&
    [ "$ms" -lt 1000 ]; then echo "ok   the looping job's run ended $ms ms after Esc"
else echo "FAIL the looping job's run did not end stopped within a second"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1; fi

# The PROGRESS dialog beside a multi-band job (ripcheck print --progress):
# pane 2 of the processing bar rises and never shows a value twice; the
# dialog's lines show the file, its folder, its type and the activity, then
# the page start's activity and size at the printer's resolution, in
# that order; Cancel clicked at 30 %, answered Yes, stops the job. A PDF
# file reports itself read (100 %) when its page begins; its bands rise after.
cat >"$WORK/big.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 360
%%EndComments
<< /PageSize [144 360] >> setpagedevice
0 1 35 { dup 36 div 0.2 0.5 0 setcmykcolor 10 mul 0 exch 144 10 rectfill } for
0 0 0 1 setcmykcolor 72 180 60 0 360 arc 8 setlinewidth stroke
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/big.pdf" "$WORK/big.ps" >/dev/null
# check_progress LOG FIRST-PANE LINE...: pane 2 of LOG (after FIRST-PANE,
# "-" for none) rises to 100 without a repeat; the lines appear in the order
# given (each a line's first text with that beginning).
check_progress() {
  python3 - "$@" <<'PY'
import sys
log, first_pane, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
entries = [l.rstrip('\n').split(' ', 2) for l in open(log)]
panes = [int(e[2].rstrip('%')) for e in entries if e[1] == 'pane2']
order = []
for e in entries:
    if e[1] == 'line':
        number, _, text = e[2].partition(' ')
        if text and text not in order: order.append(text)
def first(prefix):
    return next((i for i, t in enumerate(order) if t.startswith(prefix)), None)
# A "|" joins lines that come together, in any order among themselves.
groups = [[first(w) for w in group.split('|')] for group in wanted]
problems = []
if first_pane != '-':
    if panes[:1] != [int(first_pane)]: problems.append('pane 2 began %s, not %s' % (panes[:1], first_pane))
    panes = panes[1:]
if len(panes) < 10: problems.append('pane 2 showed %d values' % len(panes))
if panes != sorted(set(panes)): problems.append('pane 2 did not rise: %s' % panes)
if panes and panes[-1] != 100: problems.append('pane 2 ended at %d' % panes[-1])
if any(None in g for g in groups) or any(max(a) >= min(b) for a, b in zip(groups, groups[1:])):
    problems.append('lines out of order: %s' % order)
if problems:
    print('; '.join(problems)); sys.exit(1)
print('%d percentages, %d to %d; lines %s' % (len(panes), panes[0], panes[-1], ' | '.join(order)))
PY
}
# The page start's lines, at the plotter's 300 dpi: 144 x 360 points, 600 x
# 1500 pixels.
PAGE_LINES='Dimensions: 2.00in x 5.00in|Pixels: 600 x 1500|Resolution: 300 x 300 ppi|Pixel offset to origin: 0 x 0'
PAGE_LINES+='|Sending to printer'
qm_print "$WORK/prog" "$WORK/big.ps" "a job beside the progress dialog" --progress "$WORK/progress.log" || fail=1
if check_progress "$WORK/progress.log" - 'File: BIG.PS' 'Path: z:\' 'File type: PostScript' \
    'Interpreting PostScript code' "$PAGE_LINES"
then echo "ok   the progress dialog's lines and pane 2 rise"
else echo "FAIL the progress dialog's lines or pane 2"; cat "$WORK/progress.log"; fail=1; fi
qm_print "$WORK/prog" "$WORK/big.pdf" "a PDF job beside the progress dialog" --progress "$WORK/pdf.log" || fail=1
if check_progress "$WORK/pdf.log" 100 'File: BIG.PDF' 'Path: z:\' 'File type: PDF file' \
    "$PAGE_LINES"
then echo "ok   a PDF job's progress lines; pane 2 shows the file read, then its bands"
else echo "FAIL a PDF job's progress lines or pane 2"; cat "$WORK/pdf.log"; fail=1; fi
# Fed in chunks of 100 bytes, the job's file position comes first: pane 2
# shows exactly the percentages of the positions, up to 100, then rises
# again with the page's bands.
qm_print "$WORK/prog" "$WORK/big.ps" "a job fed in chunks" --chunk 100 --progress "$WORK/chunks.log" || fail=1
if python3 - "$WORK/chunks.log" "$(stat -c %s "$WORK/big.ps")" <<'PY'
import sys
panes = [int(l.split()[2].rstrip('%')) for l in open(sys.argv[1]) if l.split()[1:2] == ['pane2']]
size, feed, last = int(sys.argv[2]), [], 0
for position in range(100, size + 100, 100):
    done = min(position, size)
    p = done * 100 // size + (1 if done * 100 % size > size // 2 else 0)
    if p >= 1 and p != last: feed.append(p); last = p
bands = panes[len(feed):]
if panes[:len(feed)] != feed or len(bands) < 10 or bands != sorted(set(bands)) or bands[-1] != 100:
    print('feed %s, pane 2 %s' % (feed, panes)); sys.exit(1)
print('feed %s' % feed)
PY
then echo "ok   a job fed in chunks shows its file position, then its bands"
else echo "FAIL a job fed in chunks: pane 2"; fail=1; fi
rm -f "$LINK"; : >"$WORK/port.out"; ln -s "$WORK/port.out" "$LINK"
if wine "$RIPCHECK" print --folder "$WORK/prog" --verbose --progress "$WORK/cancel.log" --progress-cancel 30 \
    "$WORK/big.ps" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" &&
    grep -q "^stopped: the run ended from the progress dialog" "$WORK/out.txt" &&
    grep -q " cancel command$" "$WORK/cancel.log" && grep -q "^Abort Process?" "$WORK/err.txt" &&
    ! grep -q " pane2 100%$" "$WORK/cancel.log"; then
  echo "ok   Cancel in the progress dialog, answered Yes, stops the job ($(grep -c pane2 "$WORK/cancel.log") steps)"
else echo "FAIL Cancel in the progress dialog did not stop the job"; cat "$WORK/out.txt" "$WORK/cancel.log"; tail -20 "$WORK/err.txt"; fail=1; fi
rm -f "$LINK"

# A port the prefix does not map fails the print with the port message.
rm -f "$LINK"
if wine "$RIPCHECK" print --folder "$WORK/prog" "$WORK/job.ps" </dev/null 2>"$WORK/err.txt"; then
  echo "FAIL unmapped port printed"; fail=1
elif grep -q "Port already open or unavailable" "$WORK/err.txt"; then echo "ok   unmapped port fails with its message"
else echo "FAIL unmapped port message missing"; cat "$WORK/err.txt"; fail=1; fi

exit $fail
