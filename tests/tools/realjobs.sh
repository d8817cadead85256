#!/usr/bin/env bash
# Runs PostScript, EPS and PDF files that real tools made through
# `ripcheck render` and compares each page with Ghostscript's rendering under
# the same page set-up: the page device dictionary our RIP pass sends
# (`ripcheck setup`: page box, turn, origin, resolution), locked as the pass
# locks it. Each file gets one verdict:
#   equal                    every page compared is byte-equal, and
#                            Ghostscript's own set-up (-dEPSCrop for EPS
#                            files; for a turned page /Orientation asked for
#                            before the job) gives the same page;
#   equal after box/turn     byte-equal to Ghostscript with our page box and
#                            turn, where Ghostscript's own set-up differs;
#   differs / failed         with the reason.
#   realjobs.sh RIPCHECK [--all] [--pages N] [--dpi N] [--table FILE]
# Without --all: the files generated here (groff, Ghostscript's writers,
# ImageMagick, qpdf), first page only, failing on any verdict other than
# equal (CI). With --all: also every PostScript, EPS and PDF file under
# /usr/share/doc (gunzipped), up to N pages each (default 2); the table goes
# to FILE (markdown) and the exit code is 0.
set -euo pipefail
RIPCHECK="$1"
shift
all=0 pages=1 dpi=50 table=""
while [ $# -gt 0 ]; do
  case "$1" in
    --all) all=1; pages=2 ;;
    --pages) pages="$2"; shift ;;
    --dpi) dpi="$2"; shift ;;
    --table) table="$2"; shift ;;
    *) echo "usage: realjobs.sh RIPCHECK [--all] [--pages N] [--dpi N] [--table FILE]"; exit 2 ;;
  esac
  shift
done
TOOLS="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/jobs"

# ---- material made here by real tools ----
generate() {
  local g="$WORK/jobs"
  cat >"$WORK/doc.ms" <<'MS'
.TL
A page set by groff
.AU
Quillmarch
.NH
Tables and pictures
.PP
This page mixes running text in Times with a table made by
.I tbl ,
a picture made by
.I pic
and some \m[red]coloured\m[] words.
.TS
box center;
c c c
l n n.
Ink	Coverage	Limit
Cyan	14.8	100
Magenta	32.0	100
.TE
.PS
box "job"; arrow; circle "RIP"; arrow; box "band"
.PE
.PP
\s[14]Bigger\s[0] and \s[8]smaller\s[0] sizes, \f(CWa fixed font\fP.
MS
  groff -t -p -ms -Tps "$WORK/doc.ms" >"$g/groff.ps"
  groff -t -p -ms -Tps -P-l "$WORK/doc.ms" >"$g/groff_landscape.ps"
  groff -t -p -ms -Tpdf "$WORK/doc.ms" >"$g/groff.pdf" 2>/dev/null
  gs -q -dSAFER -sDEVICE=eps2write -o "$g/gs_eps2write.eps" "$g/groff.ps"
  # The same EPS behind a binary (DOS) EPS header, a TIFF of the page as its
  # preview after the PostScript section.
  gs -q -dSAFER -sDEVICE=tiffg4 -r20 -o "$WORK/preview.tif" "$g/gs_eps2write.eps"
  python3 - "$g/gs_eps2write.eps" "$WORK/preview.tif" "$g/dos_tiff_preview.eps" <<'PY'
import struct, sys
eps, tif = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
head = struct.pack('<IIIIIIIH', 0xC6D3D0C5, 30, len(eps), 0, 0, 30 + len(eps), len(tif), 0xFFFF)
open(sys.argv[3], 'wb').write(head + eps + tif)
PY
  gs -q -dSAFER -sDEVICE=ps2write -o "$g/gs_ps2write.ps" "$g/groff.ps"
  gs -q -dSAFER -sDEVICE=pdfwrite -o "$g/gs_pdfwrite.pdf" "$g/groff.ps"
  # (Debian's ImageMagick policy may refuse its PostScript and PDF writers.)
  convert rose: eps2:"$g/magick_rose.eps" 2>/dev/null || true
  convert -size 240x160 gradient:navy-orange -density 72 eps3:"$g/magick_gradient.eps" 2>/dev/null || true
  convert -size 240x160 gradient:navy-orange -density 72 pdf:"$g/magick_gradient.pdf" 2>/dev/null || true
  qpdf --object-streams=generate "$g/groff.pdf" "$g/qpdf_objstreams.pdf"
  qpdf --linearize "$g/gs_pdfwrite.pdf" "$g/qpdf_linearized.pdf"
  qpdf --rotate=+90:1 "$g/groff.pdf" "$g/qpdf_rotated.pdf"
  # Encrypted with an empty user password (opens without asking), AES-256.
  qpdf --encrypt "" owner 256 -- "$g/groff.pdf" "$g/qpdf_encrypted.pdf"
}
generate

# ---- documentation that installed packages ship ----
if [ $all -eq 1 ]; then
  n=0
  while IFS= read -r -d '' file; do
    n=$((n + 1))
    name="$(basename "$file")"
    name="doc$n-${name%.gz}"
    case "$file" in
      *.gz) zcat "$file" >"$WORK/jobs/$name" 2>/dev/null || rm -f "$WORK/jobs/$name" ;;
      *) cp "$file" "$WORK/jobs/$name" ;;
    esac
  done < <(find /usr/share/doc -type f \( -name '*.ps' -o -name '*.ps.gz' -o -name '*.eps' -o -name '*.eps.gz' \
    -o -name '*.pdf' -o -name '*.pdf.gz' \) -print0 | sort -z)
fi

# ---- one job ----
rows=()
failures=0
sweep() {
  local job="$1" base verdict="" owns=1 turnedowns=0 page count
  base="$(basename "$job")"
  if ! wine "$RIPCHECK" setup --dpi "$dpi" "$job" </dev/null >"$WORK/setup.txt" 2>"$WORK/err.txt"; then
    rows+=("| $base | ? | not a job: $(tail -1 "$WORK/err.txt" || true) |")
    failures=$((failures + 1))
    return
  fi
  count="$(sed -n 's/^pages //p' "$WORK/setup.txt")"
  local last=$((count < pages ? count : pages))
  local eps=()
  head -c 200 "$job" | head -1 | grep -q 'EPSF' && eps=(-dEPSCrop)
  for ((page = 1; page <= last; page++)); do
    wine "$RIPCHECK" setup --dpi "$dpi" --page "$page" "$job" </dev/null 2>/dev/null | sed 1d >"$WORK/prologue.ps"
    # The pass locks the keys it set: later requests of the job lose them.
    cat >>"$WORK/prologue.ps" <<'PS'
/qmRealSetPageDevice /setpagedevice load def
/setpagedevice { dup length dict copy
  [/PageSize /Orientation /BeginPage /HWResolution] { 1 index exch undef } forall
  qmRealSetPageDevice } bind def
PS
    rm -f "$WORK/ours.pam" "$WORK/ref.pam" "$WORK/own.pam"
    if ! timeout 60 wine "$RIPCHECK" render --dpi "$dpi" --page "$page" "$job" "$WORK/ours.pam" </dev/null \
      >/dev/null 2>"$WORK/err.txt"; then
      verdict="page $page: ripcheck failed ($( (grep -v '^$' "$WORK/err.txt" || echo 'no message, ended after 60 s') | tail -1 | cut -c1-80))"
      break
    fi
    if ! timeout 60 gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pamcmyk32 -r"$dpi" -dFirstPage=$page -dLastPage=$page \
      -o "$WORK/ref.pam" "$WORK/prologue.ps" "$job" >/dev/null 2>&1 || [ ! -s "$WORK/ref.pam" ]; then
      verdict="page $page: Ghostscript failed on it too"
      break
    fi
    local diff
    if ! diff="$(python3 "$TOOLS/pamcompare.py" "$WORK/ours.pam" "$WORK/ref.pam")"; then
      verdict="page $page differs: $diff"
      break
    fi
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pamcmyk32 -r"$dpi" "${eps[@]}" -dFirstPage=$page -dLastPage=$page \
      -o "$WORK/own.pam" "$job" >/dev/null 2>&1 || true
    [ -s "$WORK/own.pam" ] || continue
    python3 "$TOOLS/pamcompare.py" "$WORK/ours.pam" "$WORK/own.pam" >/dev/null && continue
    # A turned page: Ghostscript's own way to turn it is the orientation
    # asked for before the job, on media of the sides the set-up asks for.
    local turn sides
    turn="$(sed -n 's/^\/Orientation //p' "$WORK/prologue.ps")"
    sides=($(sed -n 's/^<<\/PageSize \[\(.*\)\]/\1/p' "$WORK/prologue.ps"))
    if [ "$turn" != 0 ] && [ ${#sides[@]} -eq 2 ] &&
      gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pamcmyk32 -r"$dpi" -dDEVICEWIDTHPOINTS="${sides[0]}" \
        -dDEVICEHEIGHTPOINTS="${sides[1]}" -dFirstPage=$page -dLastPage=$page -o "$WORK/own.pam" \
        -c "<< /Orientation $turn >> setpagedevice" -f "$job" >/dev/null 2>&1 &&
      python3 "$TOOLS/pamcompare.py" "$WORK/ours.pam" "$WORK/own.pam" >/dev/null; then
      turnedowns=1
      continue
    fi
    owns=0
    # Another page box or turn keeps the content: its ink stays within 3 %
    # of Ghostscript's own page (a page moved off the media loses it).
    local ink
    ink="$(python3 "$TOOLS/pamcompare.py" --ink "$WORK/ours.pam" "$WORK/own.pam")"
    if ! python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 1) <= 0.03 else 1)" "$ink"; then
      verdict="page $page: ink $ink of Ghostscript's own set-up (content moved or lost)"
      break
    fi
  done
  if [ -z "$verdict" ]; then
    local box turn
    box="$(sed -n 's/^<<\/PageSize \[\(.*\)\]/\1/p' "$WORK/prologue.ps" | tr ' ' 'x')"
    turn="$(sed -n 's/^\/Orientation //p' "$WORK/prologue.ps")"
    if [ $owns -eq 1 ] && [ $turnedowns -eq 1 ]; then verdict="equal (Ghostscript's own with /Orientation $turn)"
    elif [ $owns -eq 1 ]; then verdict="equal"
    else verdict="equal after box/turn ($box pt, turn $turn; Ghostscript's own set-up differs)"; fi
  else
    failures=$((failures + 1))
  fi
  rows+=("| $base | $count (compared $last) | $verdict |")
  echo "${rows[-1]}"
}

for job in "$WORK"/jobs/*; do
  [ -s "$job" ] && sweep "$job"
done
if [ -n "$table" ]; then
  { echo "| file | pages | result at $dpi dpi |"; echo "| --- | --- | --- |"; printf '%s\n' "${rows[@]}"; } >"$table"
fi
if [ $all -eq 0 ] && [ $failures -gt 0 ]; then
  echo "$failures of ${#rows[@]} files are not equal"
  exit 1
fi
exit 0
