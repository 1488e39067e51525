#!/usr/bin/env bash
# Wall time of `velmora-cli metric all` against `inxi -F` on this machine, as whole processes.
# Usage: compare-inxi.sh [RUNS]  (from the repository root, after scripts/build)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-10}"
cli="${VELMORA_BUILD_DIR:-build}/cli/velmora-cli"

median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

"$cli" metric all >/dev/null 2>&1   # warm the caches once for both
inxi -F >/dev/null 2>&1 || true
echo "velmora-cli metric all: $(median_ms "$cli" metric all) ms (median of $runs)"
echo "inxi -F:                $(median_ms inxi -F) ms (median of $runs)"
