#!/usr/bin/env bash
# Slugs of a layout rendered by the program: `ripcheck slug` opens raster jobs
# named with parentheses onto one layout and keeps the slug capture file; the
# slug text carries a comment with a backslash. Every record's rows must equal,
# byte for byte, Ghostscript's rendering of the program's kvlslug.ps with the
# expected text as a hex string, at the same size and resolution.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

qm_write_hp_printer_list "$WORK/prog"
lib="$(winepath -w "$QM_BUILD_DIR/Lib")"
printf '[JAWS]\r\n%%Lib%%=%s\r\nTemporaryDirectory=%s\r\n[Misc]\r\nInitialBuffer=1024k\r\n[Printer Options]\r\nQMPName=Proofer\r\nSlugs=1\r\nSlugHeight=800\r\nSlugLayouts=job\r\nSlugComment=1\r\nSlugCommentLine=C:\\proofs\\x\r\n' \
  "$lib" "$(winepath -w "$WORK/prog/temp")" >"$WORK/prog/qmmarlo.ini"
names=("a(b).tif" "x)show(y.tif")
for name in "${names[@]}"; do convert -size 60x40 xc:'#4080c0' -depth 8 "$WORK/$name"; done

if ! wine "$RIPCHECK" slug --folder "$WORK/prog" "$WORK/slugs.cap" "$WORK/${names[0]}" "$WORK/${names[1]}" \
    </dev/null >"$WORK/records.txt" 2>"$WORK/err.txt"; then
  echo "FAIL ripcheck slug failed"; cat "$WORK/err.txt"; exit 1
fi
tr -d '\r' <"$WORK/records.txt" >"$WORK/records.lf"
read -r _ DPI _ < <(grep '^dpi' "$WORK/records.lf")
count="$(grep -c '^slug' "$WORK/records.lf" || true)"
if [ "$count" != 2 ]; then echo "FAIL $count records, wanted 2"; cat "$WORK/records.lf"; exit 1; fi

read -r _ SIZE HEIGHT < <(grep '^size' "$WORK/records.lf")

# Each record against Ghostscript's rendering of the prologue with the type
# size and the expected text as a hex string.
python3 - "$WORK" "$QM_BUILD_DIR/Lib/kvlslug.ps" "$DPI" "$SIZE" "$HEIGHT" "${names[@]}" <<'PY' || fail=1
import struct, subprocess, sys
work, template, dpi, size, height, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
prologue = open(template, "rb").read()
for marker in (b"ptsize", b"setwid"):
    prologue = prologue.replace(b"10 " + marker, size.encode() + b" " + marker, 1)
cap = open(work + "/slugs.cap", "rb").read()
at, fail = 48, 0
for i, name in enumerate(names):
    item, first, last, width = struct.unpack_from("<i", cap, at)[0], *struct.unpack_from("<iii", cap, at + 24)
    rows = last - first + 1
    got = cap[at + 36 : at + 36 + rows * width * 4]
    at += 36 + rows * width * 4
    text = (name + "  C:\\proofs\\x").encode()
    job = prologue + b"<" + text.hex().encode() + b"> show showpage end\n"
    open("%s/ref%d.ps" % (work, i), "wb").write(job)
    pam = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-sDEVICE=pamcmyk32", "-r" + dpi,
                          "-dDEVICEWIDTHPOINTS=612", "-dDEVICEHEIGHTPOINTS=" + height, "-dFIXEDMEDIA",
                          "-o", "-", "%s/ref%d.ps" % (work, i)], capture_output=True).stdout
    want = pam[pam.index(b"ENDHDR\n") + 7 :]
    inked = sum(1 for k in range(3, len(got), 4) if got[k])
    if item != i:
        print("FAIL record %d names item %d" % (i, item)); fail = 1
    elif want != got:
        first = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]), -1)
        print("FAIL slug %d (%s): %d bytes differ from Ghostscript's %d, first at %d (pixel %d, %d): %s, wanted %s"
              % (i, name, len(got), len(want), first, first // 4 % width, first // 4 // width,
                 list(got[first // 4 * 4 : first // 4 * 4 + 4]), list(want[first // 4 * 4 : first // 4 * 4 + 4])))
        fail = 1
    elif inked < 100:
        print("FAIL slug %d holds no text" % i); fail = 1
    else:
        print("ok   slug %d (%s): %d x %d at %s dpi, %s pt, equals Ghostscript" % (i, name, width, rows, dpi, size))
if at != len(cap):
    print("FAIL the capture file has %d bytes after its records" % (len(cap) - at)); fail = 1
sys.exit(fail)
PY
exit $fail
