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
cmake --build "$build" --target fuzz_system_reports >/dev/null
work="$build/corpus-work"
mkdir -p "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/fuzz_system_reports" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/" "$work" "$here/corpus"
