#!/bin/sh
# Render tessarin.svg into the hicolor PNG sizes and the About box copy.
#
#   app/icons/make_icons.sh
#
# Uses rsvg-convert (Debian: librsvg2-bin) when available, otherwise
# ImageMagick. Set CONVERT to choose the ImageMagick binary, e.g.
#   CONVERT=/usr/bin/convert app/icons/make_icons.sh
# The PNGs are committed; run this again only after editing the SVG.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
svg="$here/tessarin.svg"
sizes="16 22 24 32 48 64 128 256"

render() {
    # render SIZE OUTPUT
    if [ -z "${CONVERT:-}" ] && command -v rsvg-convert >/dev/null 2>&1; then
        rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$svg"
    else
        "${CONVERT:-convert}" -background none -density 384 "$svg" \
            -resize "$1x$1" -strip "PNG32:$2"
    fi
}

for n in $sizes; do
    dir="$here/hicolor/${n}x${n}/apps"
    mkdir -p "$dir"
    render "$n" "$dir/tessarin.png"
    echo "wrote $dir/tessarin.png"
done

cp "$here/hicolor/32x32/apps/tessarin.png" "$here/tessarin-32.png"
echo "wrote $here/tessarin-32.png"
