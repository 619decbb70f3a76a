#!/bin/bash
# Installs what building, running and testing need on Debian 12, when missing.
# Usage: scripts/deps.sh run|test|bench
set -euo pipefail
kind=${1:-run}
packages=(build-essential cmake pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
case "$kind" in
  test) packages+=(libgtest-dev libqt6test6 xvfb xauth xdotool x11-utils python3 python3-pil
                   desktop-file-utils appstream e2fsprogs util-linux) ;;
  bench) packages+=(libbenchmark-dev libqt6test6 xvfb xauth xdotool x11-utils python3 python3-pil) ;;
esac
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
