#!/bin/bash
# Builds Tessarin with warnings as errors, AddressSanitizer and UBSan, and runs every test:
# unit tests, the real window offscreen, and the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTESSARIN_STRICT=ON -DTESSARIN_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" "$@"
