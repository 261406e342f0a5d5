#!/usr/bin/env bash
# Takes a screenshot of the running program under a virtual X server.
# Usage: scripts/screenshot.sh BUILD_DIR OUT.png [SECONDS]
set -euo pipefail
build=$(realpath "${1:?build folder}")
out=${2:?output png}
wait=${3:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$out")
work=$(mktemp -d)
cp -r "$here/data/." "$work/"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
(cd "$work" && DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/app/KldZurez" >/dev/null 2>&1 &)
sleep "$wait"
DISPLAY=$display import -window root "$out"
pkill -f "$build/app/KldZurez" || true
echo "$out"
