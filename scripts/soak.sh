#!/bin/bash
# The long random soak under AddressSanitizer and UBSan.
#   scripts/soak.sh [EVENTS] [SEED...]     defaults: 100000 events, one random seed
# Prints each seed first, so a failure can be replayed with the same seed. With
# --readme as the first argument, the results table in README.md is rewritten.
set -uo pipefail
cd "$(dirname "$0")/.."
readme=0
if [ "${1:-}" = "--readme" ]; then readme=1; shift; fi
events=${1:-100000}
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=("$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
scripts/deps.sh test || exit 1
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSARIN_STRICT=ON -DTESSARIN_SANITIZE=ON >/dev/null || exit 1
cmake --build build-test --target tessarin_soak -j"$(nproc)" >/dev/null || exit 1
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
rows=()
status=0
for seed in "${seeds[@]}"; do
  out=$(build-test/tests/tessarin_soak "$seed" "$events" 2>&1 | grep -v XDG_RUNTIME_DIR)
  rc=$?
  echo "$out"
  failures=$(echo "$out" | sed -n 's/.*invariant failures \([0-9]*\).*/\1/p')
  crashed=0
  [ -n "$failures" ] || { crashed=1; failures="-"; }
  [ "$rc" -eq 0 ] || status=1
  rows+=("| $seed | $events | $crashed | $failures |")
done
if [ "$readme" -eq 1 ]; then
  table="| Seed | Events | Crashes | Invariant failures |"$'\n'"|---|---|---|---|"
  for r in "${rows[@]}"; do table+=$'\n'"$r"; done
  table+=$'\n\n'"Run $(date -u +%Y-%m-%d) with \`scripts/soak.sh --readme $events ${seeds[*]}\`, under ASan and UBSan."
  /usr/bin/python3 - "$table" <<'PY'
import re, sys
text = open("README.md").read()
block = "<!-- reliability:begin -->\n" + sys.argv[1] + "\n<!-- reliability:end -->"
open("README.md", "w").write(re.sub(r"<!-- reliability:begin -->.*?<!-- reliability:end -->", lambda _: block, text, flags=re.S))
PY
fi
exit $status
