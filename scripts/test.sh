#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# headless: on Qt's offscreen platform, and the desktop tests on their own Xvfb
# with openbox (tests/x11/run_x11.sh); then runs every fuzz target for 30 s
# (scripts/fuzz.sh), and last the whole test suite again, built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Every stage runs even when
# an earlier one failed; the output ends with the last ctest's summary and,
# when anything failed, one line naming what.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
failed=()

# 1. The test suite as the program is built.
cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLD_BUILD_TESTS=ON
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" -j"$jobs" --output-on-failure || failed+=("tests")

# 2. The fuzz targets, 30 s each.
"$top/scripts/fuzz.sh" 30 || failed+=("fuzzers")

# 3. The test suite under the sanitizers. Any finding ends the test at once with
# a stack trace; leaks in Qt's and the system libraries' one-time set-up are
# suppressed by tests/lsan.supp, nothing of ours is.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
cmake -S "$top" -B "$top/build-san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLD_BUILD_TESTS=ON -DKLD_SANITIZE=ON
cmake --build "$top/build-san" -j"$jobs"
ctest --test-dir "$top/build-san" -j"$jobs" --output-on-failure || failed+=("tests under the sanitizers")

if [ ${#failed[@]} -gt 0 ]; then
  echo "scripts/test.sh: FAILED: ${failed[*]}"
  exit 1
fi
