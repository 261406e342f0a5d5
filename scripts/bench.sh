#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them on Qt's
# offscreen platform; prints the measured figures and their ratios.
# Usage: scripts/bench.sh [--runs N] [start] [calc] [help]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DKLD_BUILD_BENCH=ON \
  -DKLD_BUILD_TESTS=OFF -DKLD_SANITIZE=OFF >/dev/null
cmake --build "$top/build-bench" -j"$jobs" --target kld_bench -- --no-print-directory >/dev/null
export QT_QPA_PLATFORM=offscreen
exec "$top/build-bench/bench/kld_bench" "$@"
