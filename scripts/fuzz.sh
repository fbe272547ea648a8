#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time (default 60 s)
# on its committed seed corpus: korimba.ini's reader, our own readers of
# capture times (boxes, Exif blocks and IFDs, times, the taken order), the
# side that reads what the Exif helper says, and the grouping of a folder's
# names with the runs walked over its groups. New inputs it
# finds stay in the build folder.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

seconds="${1:-60}"
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORIMBA_BUILD_FUZZ=ON \
    -DKORIMBA_SANITIZE=address,undefined \
    -DKORIMBA_BUILD_GUI=OFF -DKORIMBA_BUILD_TESTS=OFF -DKORIMBA_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target korimba_fuzz_settings korimba_fuzz_capture korimba_fuzz_exif_helper \
    korimba_fuzz_groups \
    -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Each target runs on its own corpus: the first folder takes what the run
# finds; the committed seeds are only read.
fuzz() {
    local target=$1 dict=${2:-}
    local found="$dir/fuzz/corpus-$target"
    mkdir -p "$found"
    "$dir/fuzz/korimba_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        ${dict:+-dict="$dict"} -artifact_prefix="$dir/fuzz/$target-" -print_final_stats=1 \
        "$found" "fuzz/corpus/$target"
}
fuzz settings fuzz/settings.dict
fuzz capture fuzz/capture.dict
fuzz exif_helper
fuzz groups fuzz/groups.dict
