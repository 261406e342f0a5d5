#!/usr/bin/env bash
# Checks the files that make the program a desktop program: the menu entry, the
# AppStream data, the MIME type, the manual pages and the icons.
# Usage: check_packaging.sh SOURCE_FOLDER
set -euo pipefail
src=$1/packaging
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# The menu entry as installing fills it in.
desktop="$scratch/kld-zurez.desktop"
sed 's|@KLD_PROGRAM_PATH@|/usr/games/KldZurez|' "$src/kld-zurez.desktop.in" > "$desktop"
grep -q '@' "$desktop" && fail "menu entry has a placeholder left"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=/usr/games/KldZurez %f' "$desktop" || fail "menu entry must pass the file: Exec=... %f"
grep -qx 'MimeType=application/x-kelderon-held;' "$desktop" || fail "menu entry lacks MimeType"
grep -q '^Path=' "$desktop" && fail "menu entry must not start the program in a fixed folder"

# The changelog's lines of text fit 80 columns, as lintian wants them (the line
# that names the author and date has a fixed form).
long=$(awk 'length > 80 && !/^ -- / {print FNR}' "$src/changelog")
[ -z "$long" ] || fail "changelog lines longer than 80 characters: $long"

appstreamcli validate --no-net --pedantic "$src/org.example.kldzurez.metainfo.xml" || fail "appstreamcli validate"

# The MIME package compiles, and *.kld maps to the type with its German comment.
mkdir -p "$scratch/mime/packages"
cp "$src/kld-zurez-mime.xml" "$scratch/mime/packages/kld-zurez.xml"
update-mime-database "$scratch/mime" 2>/dev/null || fail "update-mime-database"
grep -q '^50:application/x-kelderon-held:\*\.kld$' "$scratch/mime/globs2" || fail "glob *.kld"
grep -q 'xml:lang="de">Kelderon-Held<' "$scratch/mime/application/x-kelderon-held.xml" || fail "German comment"
grep -q '<icon name="application-x-kelderon-held"/>' "$scratch/mime/application/x-kelderon-held.xml" || fail "own icon"

# Manual pages format without a warning.
for page in "$src"/man/*/*.6; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man $page"
  [ -z "$out" ] || fail "man warnings for $page: $out"
done

# German words break by German rules in every locale. Each page is shown by man
# in the C locale at widths where English rules once broke German words; a
# broken word is the last word of a line that ends in a hyphenation point (‐)
# joined to the first word of the next line. None may be a break that English
# rules make in a German word or a program name.
wrong_breaks='pe\|ich|Tal\|ent|Talen\|tw|kld\|sheet|Kld\|Zurez|zu\|rez|bi\|etet|gle\|iche|Arbeit\|sord'
for page in "$src"/man/*/*.6; do
  for width in 56 64 68 76 80; do
    breaks=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 MANWIDTH=$width man -E UTF-8 -l "$page" 2>/dev/null |
      awk '{ if (prev != "") { print prev "|" $1; prev = "" } if (sub(/‐$/, "")) prev = $NF }')
    bad=$(grep -E "$wrong_breaks" <<<"$breaks" || true)
    [ -z "$bad" ] || fail "$page at $width columns breaks words by English rules: $(tr '\n' ' ' <<<"$bad")"
  done
done

# Every hicolor size of both icons is a PNG of that size.
for name in kld-zurez application-x-kelderon-held; do
  [ -s "$src/icons/$name.svg" ] || fail "$name.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png="$src/icons/hicolor/${size}x${size}/$name.png"
    head=$(od -An -tx1 -N24 "$png" 2>/dev/null | tr -d ' \n')
    [ "${head:0:16}" = 89504e470d0a1a0a ] || { fail "$png is no PNG"; continue; }
    w=$((16#${head:32:8})); h=$((16#${head:40:8}))
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
  done
done

[ "$failed" -eq 0 ] || exit 1
echo "packaging files: all checks passed"
