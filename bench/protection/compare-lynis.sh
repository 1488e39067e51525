#!/usr/bin/env bash
# Times `velmora-cli check all` against `lynis audit system --quick` on this machine, each as a
# whole process, best of N runs. Usage: compare-lynis.sh [build folder] [runs]
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
cli="$build/cli/velmora-cli"
best() {
    local best_ms=""
    for _ in $(seq "$runs"); do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    done
    echo "$best_ms"
}
velmora_ms=$(best "$cli" check all --json)
echo "velmora-cli check all: ${velmora_ms} ms (best of $runs)"
if command -v lynis >/dev/null; then
    lynis_ms=$(best lynis audit system --quick --no-colors --no-log)
    echo "lynis audit system --quick: ${lynis_ms} ms (best of $runs)"
    awk -v a="$velmora_ms" -v b="$lynis_ms" 'BEGIN { printf "ratio lynis / velmora: %.1f\n", b / (a > 0 ? a : 1) }'
else
    echo "lynis not installed (scripts/setup installs it)"
fi
