#!/usr/bin/env bash
# Builds the report fuzzer with clang in its own build folder and runs it for a bounded time over
# the kept corpus. Usage: run-fuzz.sh BUILD_DIR [SECONDS]. A crashing input is saved in BUILD_DIR;
# keep it under corpus/ as a regression case once the reader is mended.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="${2:-20}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Build output only shows when something fails.
if ! log=$(cmake --build "$build" --target fuzz_system_reports fuzz_linux_tables 2>&1); then
    printf "%s\n" "$log"
    exit 1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# Two thirds of the time for the report readers, the rest for the Linux tables.
run() {
    local target="$1" corpus="$2" time="$3"
    mkdir -p "$build/work-$target"
    "$build/$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$target-" "$build/work-$target" "$corpus"
}
run fuzz_system_reports "$here/corpus" $(( seconds * 2 / 3 ))
run fuzz_linux_tables "$here/corpus-linux" $(( seconds - seconds * 2 / 3 ))
