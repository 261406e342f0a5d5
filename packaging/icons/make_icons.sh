#!/bin/sh
# make_icons.sh - renders the hicolor PNG icons from the two SVG files beside it.
#
#   kld-zurez.svg                    the program icon (menu entry, window list)
#   application-x-kelderon-held.svg  the icon of character files (.kld)
#
# The PNGs in hicolor/ are checked in; the build does not run this script.
# Needs rsvg-convert (Debian: librsvg2-bin).
#
# Usage:  sh packaging/icons/make_icons.sh     (from anywhere; writes next to itself)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for name in kld-zurez application-x-kelderon-held; do
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "$here/hicolor/${size}x${size}"
        rsvg-convert -w "$size" -h "$size" "$here/$name.svg" -o "$here/hicolor/${size}x${size}/$name.png"
    done
done
