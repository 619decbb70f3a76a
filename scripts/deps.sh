#!/bin/bash
# Installs what building, running and testing need on Debian 12, when missing.
# Usage: scripts/deps.sh run|test|bench|screenshot
#        scripts/deps.sh --list KIND     prints the packages of KIND, one a line
set -euo pipefail
list=false
if [ "${1:-}" = --list ]; then list=true; shift; fi
kind=${1:-run}
packages=(build-essential cmake pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
case "$kind" in
  test) packages+=(libgtest-dev libqt6test6 xvfb xauth xdotool x11-utils xclip python3 python3-pil
                   desktop-file-utils appstream e2fsprogs util-linux) ;;
  bench) packages+=(libbenchmark-dev libqt6test6 xvfb xauth xdotool x11-utils python3 python3-pil) ;;
  screenshot) packages+=(xvfb xauth xdotool x11-utils python3 python3-pil imagemagick) ;;
  run) ;;
  *) echo "deps.sh: unknown kind: $kind (run, test, bench or screenshot)" >&2; exit 2 ;;
esac
if $list; then printf '%s\n' "${packages[@]}"; exit 0; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  apt-get update && $line"
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -q >/dev/null
DEBIAN_FRONTEND=noninteractive $line -q >/dev/null
