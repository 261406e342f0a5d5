#!/usr/bin/env bash
# Runs a program natively on Wayland under sway (wlroots) on its headless
# backend, which draws the windows' frames itself when a program asks for that,
# as Qt does. A manual check beside run_wayland.sh: sway refuses to run as root,
# so run this as an ordinary user.
# Usage: run_sway.sh PROGRAM [ARGS...]
set -euo pipefail
command -v sway >/dev/null || { echo "run_sway.sh: sway is missing (apt-get install sway grim)" >&2; exit 1; }
[ "$(id -u)" -ne 0 ] || { echo "run_sway.sh: sway does not run as root; run this as an ordinary user" >&2; exit 1; }

work=$(mktemp -d)
sway_pid=""
cleanup() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf 'output HEADLESS-1 resolution 1280x1024\n' >"$work/config"
export XDG_RUNTIME_DIR="$work"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WAYLAND_DISPLAY= \
  sway -c "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
socket=""
for _ in $(seq 1 100); do
  socket=$(cd "$work" && ls wayland-* 2>/dev/null | grep -v lock | head -n1 || true)
  [ -n "$socket" ] && [ -S "$work/$socket" ] && break
  kill -0 "$sway_pid" 2>/dev/null || { cat "$work/sway.log" >&2; echo "run_sway.sh: sway did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$socket" ] || { echo "run_sway.sh: sway opened no socket" >&2; exit 1; }

export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland KLD_WAYLAND_SERVER_FRAMES=1
unset DISPLAY QT_WAYLAND_DECORATION QT_WAYLAND_DISABLE_WINDOWDECORATION
set +e
"$@"
rc=$?
set -e
exit $rc
