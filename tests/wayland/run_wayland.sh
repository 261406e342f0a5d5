#!/usr/bin/env bash
# Runs a program natively on Wayland: a private weston on its headless backend,
# with its own runtime folder (so parallel runs never collide) and Qt's Wayland
# platform. weston leaves the windows' frames to the programs, as GNOME does.
# Everything started here is ended when the program ends.
# Usage: run_wayland.sh PROGRAM [ARGS...]
# With KLD_WAYLAND_SHOTS set, weston lets weston-screenshooter take pictures.
set -euo pipefail
command -v weston >/dev/null || { echo "run_wayland.sh: weston is missing (scripts/deps.sh test installs it)" >&2; exit 1; }

work=$(mktemp -d)  # mode 0700, as a runtime folder must be
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work"
debug=()
[ -n "${KLD_WAYLAND_SHOTS:-}" ] && debug=(--debug)
# The pixman renderer draws the screen, so that a screenshot shows it.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --socket=wayland-kld \
  --idle-time=0 --no-config "${debug[@]}" --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
  [ -S "$work/wayland-kld" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log" >&2; echo "run_wayland.sh: weston did not start" >&2; exit 1; }
  sleep 0.1
done
[ -S "$work/wayland-kld" ] || { echo "run_wayland.sh: weston opened no socket" >&2; exit 1; }

export WAYLAND_DISPLAY=wayland-kld
export QT_QPA_PLATFORM=wayland
# Qt's own frame, whatever the user's environment asks for.
unset DISPLAY QT_WAYLAND_DECORATION QT_WAYLAND_DISABLE_WINDOWDECORATION
# Under the address sanitizer: whole stacks for each allocation, so that a leak
# report reaches Qt's frames above the system libraries (built without frame
# pointers), which is where tests/lsan.supp names what Qt's Wayland platform keeps.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
set +e
"$@"
rc=$?
set -e
exit $rc
