#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korimba.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DKORIMBA_BUILD_TESTS=OFF -DKORIMBA_BUILD_BENCH=OFF
exec ./build/korimba "$@"
