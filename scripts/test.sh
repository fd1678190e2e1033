#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

# The .xls reader's fuzz test once more under AddressSanitizer and UBSan, in a
# small build of its own (the reader, the writer and the test only).
cmake -S tools/xls_fuzz -B build-asan -G Ninja >/dev/null
cmake --build build-asan
build-asan/xls_fuzz_asan

(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
