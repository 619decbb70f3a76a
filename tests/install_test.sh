#!/bin/bash
# Stages an install of the build tree given as $1 and checks what a desktop gets:
# the program, its launcher, its metainfo and its icons, all valid. $2 is the Python
# interpreter to read the icons with. Exits 77 (skipped) when a checking tool is missing.
set -euo pipefail
build=$1
python=${2:-python3}
missing=()
for tool in desktop-file-validate appstreamcli "$python"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -eq 0 ] && ! "$python" -c 'import PIL' 2>/dev/null; then missing+=("Python's PIL"); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: needs ${missing[*]} (scripts/deps.sh test installs them)"
  exit 77
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
expect=(bin/tessarin
        share/applications/tessarin.desktop
        share/metainfo/io.github.tessarin.Tessarin.metainfo.xml
        share/icons/hicolor/scalable/apps/tessarin.svg)
for size in 16 22 24 32 48 64 128 256; do
  expect+=("share/icons/hicolor/${size}x${size}/apps/tessarin.png")
done
for f in "${expect[@]}"; do
  [ -s "$root/$f" ] || { echo "missing from the install: $f"; exit 1; }
done
[ -x "$root/bin/tessarin" ] || { echo "bin/tessarin is not executable"; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  got=$("$python" -c "from PIL import Image; print('%dx%d' % Image.open('$root/share/icons/hicolor/${size}x${size}/apps/tessarin.png').size)")
  [ "$got" = "${size}x${size}" ] || { echo "icon ${size}x${size} is $got"; exit 1; }
done
grep -qx 'Exec=tessarin %f' "$root/share/applications/tessarin.desktop" || { echo "launcher does not start tessarin %f"; exit 1; }
grep -q '<release version="1.04"' "$root/share/metainfo/io.github.tessarin.Tessarin.metainfo.xml" || { echo "no release 1.04"; exit 1; }
desktop-file-validate "$root/share/applications/tessarin.desktop"
appstreamcli validate --no-net "$root/share/metainfo/io.github.tessarin.Tessarin.metainfo.xml"
echo "install ok"
