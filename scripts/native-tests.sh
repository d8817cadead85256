#!/usr/bin/env bash
# Builds the job-file readers natively (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), runs the reader cases of the fixtures through
# them, then runs each libFuzzer target for a bounded time (QM_FUZZ_SECONDS,
# default 60) with the fixtures as seeds, QM_JOBS targets at a time. Found
# crashes are left in build/native/crashes. Called by scripts/test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QM_BUILD:-$root/build}"
native="$build/native"
fixtures="$build/fixtures/readers"
seconds="${QM_FUZZ_SECONDS:-60}"
jobs="${QM_JOBS:-4}"

cmake -S "$root/tests/native" -B "$native" -DCMAKE_CXX_COMPILER=clang++ -G "Unix Makefiles" >/dev/null
cmake --build "$native" -j "$jobs" -- --no-print-directory >/dev/null

echo "native reader check (ASan, UBSan)"
"$native/reader_check" "$fixtures" | tail -1
"$native/cipher_check" | tail -3

[ "$seconds" -gt 0 ] || exit 0

# Seeds per target: the fixtures it reads.
seed() { # target, patterns...
  local dir="$native/seeds/$1"
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  for pattern in "$@"; do
    for file in "$fixtures"/$pattern; do
      [ -f "$file" ] && cp "$file" "$dir/"
    done
  done
  return 0
}
seed identify '*.tif' '*.bmp' '*.tga' '*.ppm' '*.ct' '*.r80' '*.r104' '*.jpg' '*.ps' '*.eps' '*.pdf'
seed tiff '*.tif'
seed rows '*.tga' '*.r80'
seed jpeg '*.jpg'
seed pdf '*.pdf'
seed postscript '*.ps' '*.eps'

mkdir -p "$native/crashes"
pids=()
names=()
failed=0
run_target() {
  local name="$1"
  mkdir -p "$native/corpus/$name"
  "$native/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$native/crashes/$name-" -print_final_stats=0 \
    "$native/corpus/$name" "$native/seeds/$name" >"$native/fuzz_$name.log" 2>&1
}
# Executions of a finished target, from libFuzzer's closing "Done N runs" line.
runs() { sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$native/fuzz_$1.log" | tail -1; }
for name in identify tiff rows jpeg pdf postscript; do
  run_target "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    if ! wait "${pids[0]}"; then
      echo "fuzz_${names[0]} FAILED:"; tail -30 "$native/fuzz_${names[0]}.log"; failed=1
    else
      echo "fuzz_${names[0]}: $(runs "${names[0]}") runs, no failure"
    fi
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz_${names[$i]} FAILED:"; tail -30 "$native/fuzz_${names[$i]}.log"; failed=1
  else
    echo "fuzz_${names[$i]}: $(runs "${names[$i]}") runs, no failure"
  fi
done
exit $failed
