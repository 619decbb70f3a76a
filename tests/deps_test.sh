#!/bin/bash
# Every tool a script under scripts/ checks for comes with a package that the kind of
# scripts/deps.sh it runs installs; so does every program an end-to-end test names
# in its needs=(...), which test.sh's 'deps.sh test' must install.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
declare -A package_of=([Xvfb]=xvfb [xdotool]=xdotool [/usr/bin/import]=imagemagick [import]=imagemagick
                       [/usr/bin/python3]=python3 [python3]=python3 [cmake]=cmake [xclip]=xclip)
status=0 checked=0
# require SCRIPT TOOL KIND PACKAGES: TOOL's package is among PACKAGES, which 'deps.sh KIND' installs.
require() {
  local package=${package_of[$2]:-}
  if [ -z "$package" ]; then
    echo "$1: no package known for $2"; status=1
  elif [[ $4 != *" $package "* ]]; then
    echo "$1 needs $2, but 'deps.sh $3' does not install $package"; status=1
  fi
}
for script in "$repo"/scripts/*.sh; do
  kind=$(sed -n 's|^ *scripts/deps.sh \([a-z]*\).*|\1|p' "$script" | head -1)
  tools=$(sed -n 's|^for tool in \(.*\); do$|\1|p' "$script")
  [ -n "$tools" ] || continue
  if [ -z "$kind" ]; then
    echo "$(basename "$script") checks for tools but installs nothing"; status=1; continue
  fi
  packages=" $("$repo/scripts/deps.sh" --list "$kind" | tr '\n' ' ') "
  for tool in $tools; do
    checked=$((checked + 1))
    require "$(basename "$script")" "$tool" "$kind" "$packages"
  done
done
[ "$checked" -gt 0 ] || { echo "no script checks for any tool"; exit 1; }
test_packages=" $("$repo/scripts/deps.sh" --list test | tr '\n' ' ') "
for script in "$repo"/tests/e2e/test_*.py; do
  for tool in $(sed -n 's|.*needs=(\([^)]*\)).*|\1|p' "$script" | tr -d '",'); do
    require "$(basename "$script")" "$tool" test "$test_packages"
  done
done
exit $status
