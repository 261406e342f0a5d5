#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# headless on Qt's offscreen platform; ends with ctest's summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLD_BUILD_TESTS=ON
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" -j"$jobs" --output-on-failure
