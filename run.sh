#!/bin/bash
# Builds Tessarin and opens it, with the file given (if any).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec build/tessarin "$@"
