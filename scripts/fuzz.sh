#!/usr/bin/env bash
# Runs every libFuzzer target (clang, AddressSanitizer, UBSan) for SECONDS
# seconds, two at a time, starting from a copy of its seed corpus in
# fuzz/corpus/<target>/ (the repository is not changed). The inputs kept in
# fuzz/regressions/<target>/ run first.
#
# The targets come from the build named by KLD_FUZZ_BUILD when it is set (a
# clang build with -DKLD_BUILD_FUZZ=ON -DKLD_SANITIZE=ON, as scripts/test.sh
# makes for the sanitizer pass); otherwise they are built on their own in
# build-fuzz, with the rules library alone.
#
# Exits non-zero when a target crashes, leaks, hangs or runs out of memory; the
# input that did it is printed and copied to fuzz/crashes/ to be turned into a
# regression test.
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

if [ -n "${KLD_FUZZ_BUILD:-}" ]; then
  build=$(cd "$KLD_FUZZ_BUILD" && pwd)
  configure=()
else
  build="$top/build-fuzz"
  configure=(cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DKLD_BUILD_FUZZ=ON -DKLD_RULES_ONLY=ON -DKLD_BUILD_TESTS=OFF -DKLD_SANITIZE=ON)
fi
mkdir -p "$build"
# The build speaks only when it fails; in a finished build it has nothing to do.
if ! { { [ ${#configure[@]} -eq 0 ] || CC=clang CXX=clang++ "${configure[@]}"; } &&
       cmake --build "$build" -j"$jobs" --target "${targets[@]}"; } >"$build/fuzz-build.log" 2>&1; then
  tail -40 "$build/fuzz-build.log"
  echo "fuzz.sh: the fuzz targets do not build (whole log: $build/fuzz-build.log)"
  exit 2
fi

# A working folder in memory where there is one: the talent file target writes
# every input to a file under TMPDIR.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kld-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for t in "${targets[@]}"; do
  [ -x "$build/fuzz/$t" ] || { echo "fuzz.sh: no fuzz target $t" >&2; exit 2; }
done

# One target: its regressions, then SECONDS of fuzzing; the exit status goes to
# a file, so that the targets can run side by side.
fuzz_one() {
  local t=$1 exe="$build/fuzz/$1" corpus="$work/corpus-$1" artifacts="$work/artifacts-$1" log="$work/$1.log"
  local status=0 extra=() dict="$top/fuzz/dict-${1#fuzz_}.txt" regressions="$top/fuzz/regressions/$1"
  mkdir -p "$corpus" "$artifacts"
  cp -R "$top/fuzz/corpus/$t/." "$corpus/"
  [ -f "$dict" ] && extra+=("-dict=$dict")
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$exe" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts/" \
      "$regressions"/* >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" >"$log" 2>&1 || status=$?
  fi
  echo "$status" >"$work/$t.status"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$t" &
done
wait

failed=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  log="$work/$t.log"
  artifacts="$work/artifacts-$t"
  status=$(cat "$work/$t.status" 2>/dev/null || echo 1)
  if [ "$status" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "$t: ${runs:-?} runs in ${seconds} s, no crash"
    continue
  fi
  failed+=("$t")
  echo "$t: FAILED (exit $status); the end of its log:"
  grep -v '^#[0-9]' "$log" | tail -40 | sed 's/^/  /'
  mkdir -p "$top/fuzz/crashes"
  found=0
  for a in "$artifacts"/*; do
    [ -f "$a" ] || continue
    kept="$top/fuzz/crashes/$t-$(basename "$a")"
    cp "$a" "$kept"
    echo "$t: input kept as $kept"
    echo "  reproduce: $exe $kept"
    found=1
  done
  [ "$found" -eq 1 ] || echo "$t: libFuzzer left no input (see the log above)"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: ${#failed[@]} of ${#targets[@]} fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: all ${#targets[@]} fuzz targets ran ${seconds} s each without a crash"
