#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
dir="${1:-build}"
shift || true
bash scripts/build.sh "$dir" -DKORIMBA_BUILD_TESTS=ON -DKORIMBA_BUILD_BENCH=ON "$@"
status=0
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=$?
# Qt 6.4's Wayland client can abort inside libwayland (wl_proxy_unref) on a
# loaded machine. Where only cases of the window under Wayland failed, they
# run once more; a case that fails twice, and any other failure, stands.
failed="$dir/Testing/Temporary/LastTestsFailed.log"
if ((status != 0)) && [[ -s $failed ]] && ! grep -qv ':ui\.WaylandTest\.' "$failed"; then
    echo "Running the failed Wayland cases once more:"
    status=0
    ctest --test-dir "$dir" --output-on-failure --rerun-failed || status=$?
fi
exit "$status"
