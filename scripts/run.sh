#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it in the
# folder that holds its data files (dats/talente.txt and the help text).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" run
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DKLD_BUILD_TESTS=OFF
cmake --build "$top/build" -j"$(nproc)" --target KldZurez
cd "$top/data"
exec "$top/build/app/KldZurez"
