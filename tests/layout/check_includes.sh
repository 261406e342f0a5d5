#!/usr/bin/env bash
# Every include points down: no file of the program outside app/ includes a
# header of app/ (the main window and the start-up). Tests and benchmarks may.
# Usage: check_includes.sh SOURCE_DIR
set -euo pipefail
top=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$top"
found=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([.][.]/)*app/' . |
        grep -vE '^\./(app|tests|bench)/' | grep -vE '^\./build[^/]*/' || true)
if [ -n "$found" ]; then
  echo "These files outside app/ include a header of app/:"
  echo "$found"
  exit 1
fi
echo "No file outside app/ includes a header of app/."
