#!/usr/bin/env bash
# Measures what opening the help window costs the program for each help text
# that kld_make_help_texts wrote: the program is started in the help text's
# folder under /usr/bin/time -v, the help window is opened with real keys,
# and once the program has stopped using the processor it is closed. Prints
# the size of each text, the CPU time and the peak memory of the whole run.
# Runs on its own X server: tests/x11/run_x11.sh bench/measure_help_window.sh PROGRAM TEXTS [LIMIT]
# LIMIT: seconds after which a still busy program is ended (default 120).
set -uo pipefail
program=$(realpath "$1")
texts=$(realpath "$2")
limit=${3:-120}
export QT_QPA_PLATFORM=xcb

# The processor time (user + system, in clock ticks) a process has used.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }

printf '%-11s %10s %9s %10s  %s\n' "Hilfetext" "Bytes" "CPU s" "Peak MB" "Anmerkung"
for dir in "$texts"/*/; do
  name=$(basename "$dir")
  size=$(stat -c %s "$dir/Update V 1.26.txt")
  log=$(mktemp)
  (cd "$dir" && exec /usr/bin/time -v -o "$log" "$program") >/dev/null 2>&1 &
  timer=$!
  main=$(xdotool search --sync --name "Kelderon - Vuravurivuvuv" | head -n1)
  pid=$(pgrep -P "$timer" | head -n1)
  xdotool windowactivate --sync "$main"
  sleep 0.5
  xdotool key alt+h
  sleep 0.3
  xdotool key i
  note=""
  # The help window appears as soon as its text is in.
  timeout 5 xdotool search --sync --onlyvisible --name "^Hilfe$" >/dev/null 2>&1 || note="kein Hilfefenster"
  # Busy until the processor time stays put for a second.
  start=$(date +%s)
  last=-2
  while :; do
    sleep 1
    now=$(ticks "$pid")
    [ "$now" = "$last" ] && break
    last=$now
    if [ $(( $(date +%s) - start )) -ge "$limit" ]; then note="nach ${limit} s noch beschäftigt, beendet"; break; fi
  done
  [ -n "${SHOT:-}" ] && import -window root "$SHOT-$name.png"
  if [ -z "$note" ] || [ "$note" = "kein Hilfefenster" ]; then
    # "&Exit" of the help window, then of the main window.
    help=$(xdotool search --name "^Hilfe$" | head -n1)
    [ -n "$help" ] && xdotool windowactivate --sync "$help" key alt+e
    xdotool windowactivate --sync "$main" key alt+e
  else
    kill "$pid"
  fi
  wait "$timer"
  cpu=$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.1f", u + s}' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$log")
  printf '%-11s %10s %9s %10s  %s\n' "$name" "$size" "$cpu" "$peak" "$note"
  rm -f "$log"
done
