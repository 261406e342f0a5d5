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

# The layer of a folder, by its place in the list above; empty for any other folder.
declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done
folder_of() {
  case $1 in
    platform/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "${1%%/*}" ;;
  esac
}

bad=0 checked=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"${line#*:*:}")
  from=$(folder_of "$file") to=$(folder_of "$target")
  [ -n "${rank[$to]:-}" ] || continue   # a generated header or one of the same folder by its bare name
  if [ -z "${rank[$from]:-}" ]; then
    echo "$file is in no folder of the order"; bad=1; continue
  fi
  checked=$((checked + 1))
  if [ "$from" != "$to" ] && [ "${rank[$to]}" -le "${rank[$from]}" ]; then
    echo "$line: $from includes $to, which is not below it"
    bad=1
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' 2>/dev/null | grep -vE '^(tests|bench|fuzz)/' |
         xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | sed 's#^\./##')

if [ "$bad" -ne 0 ]; then
  exit 1
fi
echo "Every include of the $checked checked points down."
