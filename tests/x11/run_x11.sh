#!/usr/bin/env bash
# Runs a test program on a real X server: a private Xvfb on a display number
# that the server picks itself (so parallel runs never collide), with openbox
# as window manager. Everything started here is ended when the test ends.
# Usage: run_x11.sh PROGRAM [ARGS...]
set -euo pipefail
for tool in Xvfb openbox xdotool xprop xmessage xclip; do
  command -v "$tool" >/dev/null || { echo "run_x11.sh: $tool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "run_x11.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "run_x11.sh: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# openbox with its defaults, no session, no desktop of the user's.
HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "run_x11.sh: openbox did not start" >&2; exit 1; }
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "run_x11.sh: the window manager is not up" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
set +e
# libxkbcommon-x11 copies the keymap's names with strndup from buffers that are
# not NUL-terminated, which strndup allows; AddressSanitizer's strict string
# checks read such a string to its end and report a false overflow when the xcb
# platform starts. So under the sanitizers, every program on this X server
# runs without that one check; every other check stays on.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

"$@"
rc=$?
set -e
exit $rc
