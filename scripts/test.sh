#!/usr/bin/env bash
# Installs what is needed, then builds and runs every suite in the release build and
# under AddressSanitizer + UBSan, and runs the fuzz targets for a bounded total time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
for preset in release debug; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --test-dir "build/$preset" --output-on-failure -j "$jobs"
done
scripts/fuzz.sh "${KRV_FUZZ_SECONDS:-180}"
