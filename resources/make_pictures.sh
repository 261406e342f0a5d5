#!/bin/sh
# make_pictures.sh - regenerates the program's two built-in pictures.
#
#   title.jpg  the title picture in the lower right corner of the main window:
#              165 x 76 pixels, "Kelderon" in gold on a dark red-brown ground
#              with a double frame and two ornament lines. Baseline JPEG,
#              three colour components (YCbCr, 4:2:0), about 4 KB.
#              The main window shows only the left 161 columns, so the frame
#              and everything that matters lies there; the four columns on
#              the right are plain background.
#   icon.png   the program icon: 32 x 32 pixels, a red shield with a gold
#              frame and a "K", at most 16 colours (indexed PNG with a
#              transparent background).
#
# Both files are checked in; the build does not run this script. The build
# embeds them into the program as byte arrays (see embed.cmake and
# CMakeLists.txt in this folder).
#
# Needs ImageMagick 6 ("convert") and the Liberation fonts
# (Debian: imagemagick fonts-liberation).
#
# Usage:  sh resources/make_pictures.sh     (from anywhere; writes next to itself)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
font=Liberation-Serif-Bold

# Title picture. Drawn on the visible 161 x 76 area, then widened to 165
# columns with the ground colour of the frame's outer edge.
convert -size 161x76 radial-gradient:'#8e3c1c'-'#2a0c06' \
  -fill none -strokewidth 1 \
  -stroke '#d9b25a' -draw 'rectangle 2,2 158,73' \
  -stroke '#6e4a1c' -draw 'rectangle 5,5 155,70' \
  -stroke '#c89a48' \
  -draw 'line 30,13 72,13' -draw 'line 88,13 130,13' \
  -draw 'line 30,62 72,62' -draw 'line 88,62 130,62' \
  -stroke none -fill '#e8c46a' \
  -draw 'polygon 80,9 84,13 80,17 76,13' \
  -draw 'polygon 80,58 84,62 80,66 76,62' \
  -gravity center -font "$font" -pointsize 35 \
  -fill '#160401' -annotate +2+2 'Kelderon' \
  -fill '#f4dc92' -annotate +0+0 'Kelderon' \
  -background '#2a0c06' -gravity west -extent 165x76 \
  -colorspace sRGB -type TrueColor -strip \
  -interlace none -sampling-factor 2x2,1x1,1x1 -quality 82 \
  "JPEG:$here/title.jpg"

# Program icon. The alpha channel is cut to fully opaque or fully clear and
# the colours are reduced without dithering, which keeps the pixels clean.
convert -size 32x32 xc:none \
  -fill '#7a1e10' -stroke '#e0b450' -strokewidth 2 \
  -draw "path 'M 3,3 L 28,3 L 28,15 Q 28,25 15.5,30 Q 3,25 3,15 Z'" \
  -stroke none -fill '#a8341c' \
  -draw "path 'M 5,5 L 15.5,5 L 15.5,27.5 Q 5,23 5,15 Z'" \
  -gravity center -font "$font" -pointsize 21 \
  -fill '#200604' -annotate +1+0 'K' \
  -fill '#f6dc8c' -annotate +0-1 'K' \
  -channel A -threshold 50% +channel +dither -colors 16 -strip \
  "PNG8:$here/icon.png"
