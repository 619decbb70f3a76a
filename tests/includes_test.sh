#!/bin/bash
# The rooms include one another in one direction only (README, "Code layout"):
#   storage    <- document <- analysis <- view <- navigation <- app
#   platform   <- view
# A file may include its own room and the rooms it may build on, nothing above. The one
# exception: the main window's handler files in view/ and navigation/ (those that the
# tessarin_app library compiles) include app/MainWindow.h, since they define its members.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
declare -A may=(
  [storage]="storage"
  [document]="document storage"
  [analysis]="analysis document storage"
  [platform]="platform"
  [view]="view analysis document storage platform"
  [navigation]="navigation view analysis document storage platform"
  [app]="app navigation view analysis document storage platform"
)
handlers=$(sed -n '/^add_library(tessarin_app STATIC/,/^)/p' "$repo/CMakeLists.txt" | grep -E '^\s+(view|navigation)/' | tr -d ' ')
status=0 checked=0
for room in "${!may[@]}"; do
  for file in "$repo/$room"/*.h "$repo/$room"/*.cpp; do
    [ -e "$file" ] || continue
    rel=${file#"$repo"/}
    while IFS= read -r included; do
      checked=$((checked + 1))
      target=${included%%/*}
      [ "$target" = "$included" ] && continue  # not a project header
      [ -n "${may[$target]+x}" ] || continue   # not a room
      if [[ " ${may[$room]} " == *" $target "* ]]; then continue; fi
      if [ "$included" = "app/MainWindow.h" ] && grep -qx "$rel" <<<"$handlers"; then continue; fi
      echo "$rel includes $included: $room may include only ${may[$room]}"
      status=1
    done < <(sed -n 's|^#include "\([^"]*\)".*|\1|p' "$file")
  done
done
[ "$checked" -gt 0 ] || { echo "no include was checked"; exit 1; }
# Every folder of the program's sources is a room this test knows; tests and benchmarks
# may include any room.
for dir in "$repo"/*/; do
  name=$(basename "$dir")
  case $name in tests | bench | build*) continue ;; esac
  if compgen -G "$dir*.cpp" >/dev/null && [ -z "${may[$name]+x}" ]; then
    echo "$name/ holds sources but is no room of this test"; status=1
  fi
done
exit $status
