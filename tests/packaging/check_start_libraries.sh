#!/usr/bin/env bash
# The program starts without GIO: GIO (GNOME's switch for recent files) and the
# libraries it brings are loaded only when a hero first goes into the recent
# files, so none of them may be linked, directly or through another library.
# Usage: check_start_libraries.sh PROGRAM
set -euo pipefail
libraries=$(ldd "$1")
echo "$libraries" | grep -q 'libglib-2.0' || { echo "FAILED: ldd lists no GLib at all: $libraries" >&2; exit 1; }
loaded=$(echo "$libraries" | grep -oE 'lib(gio-2\.0|gobject-2\.0|gmodule-2\.0|mount|blkid|selinux|ffi)\.so[.0-9]*' | sort -u || true)
if [ -n "$loaded" ]; then
  echo "FAILED: the program loads at start:" $loaded >&2
  exit 1
fi
echo "start libraries: no GIO"
