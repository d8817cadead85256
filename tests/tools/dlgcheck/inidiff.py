#!/usr/bin/env python3
"""inidiff.py BEFORE AFTER [Section/Key=value ...]: exit 0 when AFTER differs
from BEFORE in exactly the given keys, each with the given value, every other
line byte-identical (same keys, same order, same bytes). Prints what differs."""
import sys

def lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")

def keyed(rows):
    section, out = "", []
    for row in rows:
        text = row.decode("latin-1")
        if text.startswith("["):
            section = text.strip("[]")
        key = text.split("=", 1)[0] if "=" in text and not text.startswith("[") else None
        out.append((section, key, row))
    return out

before, after = keyed(lines(sys.argv[1])), keyed(lines(sys.argv[2]))
expected = {}
for arg in sys.argv[3:]:
    name, value = arg.split("=", 1)
    section, key = name.rsplit("/", 1)
    expected[(section, key)] = value
ok = len(before) == len(after)
if not ok:
    print("the files have %d and %d lines" % (len(before), len(after)))
seen = set()
for (s1, k1, r1), (s2, k2, r2) in zip(before, after):
    if (s1, k1) != (s2, k2):
        print("line order differs: %s/%s against %s/%s" % (s1, k1, s2, k2)); ok = False; break
    want = expected.get((s1, k1))
    if want is not None:
        seen.add((s1, k1))
        if r2.decode("latin-1") != "%s=%s" % (k1, want):
            print("%s/%s is %r, expected %r" % (s1, k1, r2.decode("latin-1"), want)); ok = False
    elif r1 != r2:
        print("%s/%s changed: %r -> %r" % (s1, k1, r1.decode("latin-1"), r2.decode("latin-1"))); ok = False
for missing in set(expected) - seen:
    print("no key %s/%s" % missing); ok = False
sys.exit(0 if ok else 1)
