#!/usr/bin/env bash
# Builds the protection parser fuzz targets with clang in their own folder and runs each for a
# few seconds on a copy of the seed corpus. Exits 77 (skipped) without clang, non-zero on a crash.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
seconds="${2:-5}"
command -v clang++ >/dev/null || { echo "clang++ not installed: skipped"; exit 77; }
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 >/dev/null
for target in listener usb bluetooth; do
    corpus="$(mktemp -d)"
    cp "$here/corpus/$target"/* "$corpus"/
    "$build/fuzz_protection_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -2
    rm -rf "$corpus"
done
echo "protection parsers fuzzed ${seconds}s each: no crash"
