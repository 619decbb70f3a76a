#!/bin/bash
# Renders the README's pictures of the view options and of copying into docs/, from the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build-docs -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-docs --target tessarin_doc_pictures -j"$(nproc)" >/dev/null
mkdir -p docs
QT_QPA_PLATFORM=offscreen build-docs/tests/tessarin_doc_pictures examples docs
ls docs/option-*.png docs/rom-to-source.png
