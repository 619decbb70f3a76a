#!/bin/bash
# Renders the README's pictures from the real program in a private X server:
#   docs/screenshot.png  examples/playfield.a26, six columns in Playfield mode, stretched
#   docs/sprites.png     examples/sprites.bin, the robot's four walking frames side by side
# Usage: scripts/screenshot.sh [path/to/tessarin]
# Without an argument it builds the release binary the way ./run.sh does and uses build/tessarin.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scripts/deps.sh screenshot
if [ $# -ge 1 ]; then
  bin=$(realpath "$1")
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF >/dev/null
  cmake --build build -j"$(nproc)" >/dev/null
  bin=$repo/build/tessarin
fi
[ -x "$bin" ] || { echo "not an executable: $bin" >&2; exit 1; }
for tool in Xvfb xdotool /usr/bin/import /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/deps.sh screenshot)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb='' app=''
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
die() { echo "screenshot.sh: $*" >&2; exit 1; }

# Runs a command until it succeeds, for at most ten seconds.
retry() {
  local tries=200
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/dpy" 2>/dev/null &
xvfb=$!
retry test -s "$work/dpy" || die "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/dpy")"
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR=$work/xdg QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
export ASAN_OPTIONS=detect_leaks=0   # in case the binary is a sanitizer build
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR

win=''
no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
width_is() { [ "$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')" = "$1" ]; }
height_is() { [ "$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^HEIGHT=//p')" = "$1" ]; }

# Starts the program on a copy of an example and waits for its grid.
start() {
  cp "$repo/examples/$1" "$work/$1"
  "$bin" "$work/$1" >"$work/app.log" 2>&1 &
  app=$!
  win=$(timeout 10 xdotool search --sync --onlyvisible --name "^Tessarin - $1\$" | head -1)
  [ -n "$win" ] || die "no window for $1"
  # The program centres its first, narrow window; wide layouts would run off the screen.
  xdotool windowmove --sync "$win" 0 0
  xdotool windowfocus --sync "$win"
  retry client_top >/dev/null || die "no grid drawn for $1"
}

stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=''
}

# The height of the menu bar: where the label column starts, one pixel above
# the first label (tooltip-coloured) pixel at the window's left edge.
client_top() {
  /usr/bin/import -window "$win" "$work/top.png" 2>/dev/null || return 1
  /usr/bin/python3 - "$work/top.png" <<'EOF'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
for y in range(1, im.height):
    if im.getpixel((0, y)) == (255, 255, 220):
        print(y - 1)
        sys.exit(0)
sys.exit(1)
EOF
}

# Columns 1, 2, ... 6 byte columns: Ctrl+W from one column, then check the width.
set_columns() {
  local n=$1 cell=$2
  for _ in $(seq 2 "$n"); do xdotool key ctrl+w; done
  retry width_is $((n * 8 * (cell + 1) + 30 + 18)) || die "width did not follow Ctrl+W"
}

# Scrolls the current column to a hexadecimal offset through the Goto box.
goto() {
  xdotool key ctrl+g
  local box
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Goto$' | head -1)
  [ -n "$box" ] || die "no Goto box"
  xdotool windowfocus --sync "$box"
  xdotool type --delay 20 "$1"   # the box starts with its text selected: typing replaces it
  xdotool key Return
  retry no_window '^Goto$' || die "the Goto box stayed open"
  xdotool windowfocus --sync "$win"
}

# Makes the grid exactly `rows` rows high.
set_rows() {
  local top height width
  top=$(client_top) || die "no grid"
  height=$((top + $1 * 12 + 1))
  width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
  xdotool windowsize "$win" "$width" "$height"
  retry height_is "$height" || die "window height did not become $height"
}

# Saves the window once two screenshots in a row agree.
capture() {
  local tries=50
  /usr/bin/import -window "$win" "$work/a.png"
  while :; do
    sleep 0.1
    /usr/bin/import -window "$win" "$work/b.png"
    /usr/bin/python3 -c '
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
sys.exit(0 if a.size == b.size and ImageChops.difference(a, b).getbbox() is None else 1)
' "$work/a.png" "$work/b.png" && break
    mv "$work/b.png" "$work/a.png"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "the picture did not settle"
  done
  /usr/bin/python3 -c '
import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2], optimize=True)
' "$work/b.png" "$1"
  echo "wrote $1"
}

mkdir -p docs

# The playfield picture: six columns, Playfield mode, each column at its block.
start playfield.a26
set_columns 6 12
xdotool key ctrl+p
xdotool key ctrl+t
retry width_is $((6 * 8 * 25 + 48)) || die "width did not follow Ctrl+T"
first=1
for offset in 0 30 60 90 C0 F0; do
  [ "$first" ] || xdotool key Tab
  first=''
  goto "$offset"
done
xdotool key Tab   # back to the leftmost column: no frame in the picture
set_rows 48
capture docs/screenshot.png
stop

# The robot's walk cycle: four columns at the four frames.
start sprites.bin
set_columns 4 12
first=1
for offset in 0 10 20 30; do
  [ "$first" ] || xdotool key Tab
  first=''
  goto "$offset"
done
xdotool key Tab
set_rows 16
capture docs/sprites.png
stop
