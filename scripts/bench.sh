#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them on Qt's
# offscreen platform; prints the measured figures and their ratios.
# Usage: scripts/bench.sh [--runs N] [start] [calc] [help] [pdf]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
build="$top/build-bench"
mkdir -p "$build"
# The build speaks only when it fails.
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLD_BUILD_BENCH=ON \
         -DKLD_BUILD_TESTS=OFF -DKLD_SANITIZE=OFF &&
       cmake --build "$build" -j"$jobs" --target kld_bench; } >"$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log"
  echo "bench.sh: the benchmarks do not build (whole log: $build/bench-build.log)"
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
exec "$build/bench/kld_bench" "$@"
