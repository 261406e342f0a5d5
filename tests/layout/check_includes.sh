#!/usr/bin/env bash
# Every include points down. The folders stand in this order, from the top:
#
#   app tools                      the program and the command-line tool
#   state                          the program's private state: folders, locks, journals, versions
#   print                          the printed sheet
#   dialogs talents files creation the feature folders
#   sheet                          the sheet, the class table, the calculation
#   resources                      the built-in pictures
#   platform/vcl                   windows and elements over Qt
#   platform/rtf                   the rich-text reader
#   platform/jpeg                  JPEG decoding
#   platform/rtl                   the run-time pieces
#
# A file may include headers of its own folder and of any folder below its
# line, never of its line's other folders or of a folder above. Tests,
# benchmarks and fuzz targets may include anything.
# Usage: check_includes.sh SOURCE_DIR
set -euo pipefail
top=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$top"
layers=("app tools" "state" "print" "dialogs talents files creation" "sheet" "resources"
        "platform/vcl" "platform/rtf" "platform/jpeg" "platform/rtl")

# One awk pass over every include line: a folder's layer is its place in the
# list above; a header of no listed folder (generated, or of the same folder by
# its bare name) is not checked.
git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' 2>/dev/null | grep -vE '^(tests|bench|fuzz)/' |
  xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | sed 's#^\./##' |
  awk -v layers="$(IFS='|'; echo "${layers[*]}")" '
    function folder(path) {
      if (path ~ /^platform\//) { split(path, p, "/"); return p[1] "/" p[2] }
      sub(/\/.*/, "", path); return path
    }
    BEGIN {
      n = split(layers, l, "|")
      for (i = 1; i <= n; i++) { m = split(l[i], f, " "); for (j = 1; j <= m; j++) rank[f[j]] = i }
    }
    {
      file = $0; sub(/:.*/, "", file)
      target = $0; sub(/^[^:]*:[^:]*:/, "", target)
      sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      from = folder(file); to = folder(target)
      if (!(to in rank)) next
      if (!(from in rank)) { print file " is in no folder of the order"; bad = 1; next }
      checked++
      if (from != to && rank[to] <= rank[from]) { print $0 ": " from " includes " to ", which is not below it"; bad = 1 }
    }
    END {
      if (bad) exit 1
      print "Every include of the " checked " checked points down."
    }'
