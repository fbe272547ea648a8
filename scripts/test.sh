#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
dir="${1:-build}"
shift || true
bash scripts/build.sh "$dir" -DKORIMBA_BUILD_TESTS=ON -DKORIMBA_BUILD_BENCH=ON "$@"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
