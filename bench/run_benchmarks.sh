#!/bin/bash
# Builds the benchmarks in release mode, runs them with their baselines, and writes the
# results table into the README's performance section. Takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARIN_TESTS=OFF -DTESSARIN_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
exec /usr/bin/python3 bench/run_benchmarks.py build-bench "$@"
