#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# headless: on Qt's offscreen platform, and the desktop tests on their own Xvfb
# with openbox (tests/x11/run_x11.sh). Then builds it all again with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer; that build also holds the
# fuzz targets, which run 25 s each (scripts/fuzz.sh, two at a time), and last
# the whole test suite runs again in it. Every stage runs even when an earlier
# one failed and prints its time; the output ends with the last ctest's summary
# and, when anything failed, one line naming what.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
failed=()

# Runs one stage and prints its wall-clock and processor time (of the
# processes it started) when it ends; the exit status is returned. The shell's
# own `times` counts the children (in a subshell it would count none).
timesfile=$(mktemp)
trap 'rm -f "$timesfile"' EXIT
children_cpu() {
  times >"$timesfile"
  cpu=$(tail -1 "$timesfile" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1]*60 + u[2] + s[1]*60 + s[2] }')
}
stage() {
  local name=$1 start=$SECONDS before status=0
  shift
  children_cpu; before=$cpu
  "$@" || status=$?
  children_cpu
  echo "stage $name: $((SECONDS - start)) s (processor $((cpu - before)) s)"
  return $status
}

stage deps "$top/scripts/deps.sh" test

# ccache where it is installed: a second run compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
# The first build carries no debug information: a failing test there reports
# its expectations, not a stack trace. The sanitizer build below keeps line
# tables, which are all that its stack traces need.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g0 -DNDEBUG" -DKLD_BUILD_TESTS=ON "${launcher[@]}")

# 1. The test suite as the program is built.
build() {
  cmake -S "$top" -B "$top/build-test" "${flags[@]}" >/dev/null &&
  cmake --build "$top/build-test" -j"$jobs"
}
stage build-test build || failed+=("build")
stage test ctest --test-dir "$top/build-test" -j"$jobs" --output-on-failure || failed+=("tests")

# 2. One clang build with the sanitizers for the test suite and the fuzz targets.
# A build folder left by another compiler is made anew.
san="$top/build-san"
if [ -f "$san/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$san/CMakeCache.txt"; then
  rm -rf "$san"
fi
# -O1, as the sanitizers' own documentation advises: their checks stay whole,
# and the build takes a good deal less time than at -O2.
build_san() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$san" "${flags[@]}" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DKLD_SANITIZE=ON -DKLD_BUILD_FUZZ=ON >/dev/null &&
  cmake --build "$san" -j"$jobs"
}
stage build-san build_san || failed+=("sanitizer build")

# 3. The fuzz targets of that build, 25 s each, two at a time; longer runs are
# for scripts/fuzz.sh on its own.
stage fuzz env KLD_FUZZ_BUILD="$san" "$top/scripts/fuzz.sh" 25 || failed+=("fuzzers")

# 4. The test suite under the sanitizers. Any finding ends the test at once with
# a stack trace; leaks in Qt's and the system libraries' one-time set-up are
# suppressed by tests/lsan.supp, nothing of ours is. ctest's summary closes the
# output; its last line gives the time of this stage.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$san" -j"$jobs" --output-on-failure || failed+=("tests under the sanitizers")

if [ ${#failed[@]} -gt 0 ]; then
  echo "scripts/test.sh: FAILED: ${failed[*]}"
  exit 1
fi
