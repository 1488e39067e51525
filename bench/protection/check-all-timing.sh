#!/usr/bin/env bash
# Wall time of `velmora-cli check all --json` on this machine, with the load average before each
# run. The first run after clearing the audit cache is the cold one; the rest are warm.
#
# Usage: check-all-timing.sh [build folder] [warm runs]
#   COLD=1        clear the audit cache first (~/.cache/velmora, root's own for root)
#   MILLION_TMP=1 lend the million-file folder of bench_audit_engines' tree
#                 (/var/tmp/velmora-audit-bench/tmp/big, same filesystem) to /tmp for the runs,
#                 and give it back afterwards
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
cli="$build/cli/velmora-cli"
big=/var/tmp/velmora-audit-bench/tmp/big
lent=/tmp/velmora-audit-bench-big

if [ "$(id -u)" = 0 ]; then cache="$(getent passwd root | cut -d: -f6)/.cache/velmora"; else cache="${XDG_CACHE_HOME:-$HOME/.cache}/velmora"; fi
if [ -n "${COLD:-}" ]; then rm -rf "$cache"; fi
if [ -n "${MILLION_TMP:-}" ]; then
    [ -d "$big" ] || { echo "run bench_audit_engines --benchmark_filter=SetID first (it makes $big)"; exit 1; }
    mv "$big" "$lent"
    trap 'mv "$lent" "$big"' EXIT
fi

for i in $(seq 1 "$runs"); do
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$(date +%s.%N)
    "$cli" check all --json > /tmp/velmora-check-all.json
    end=$(date +%s.%N)
    partial=$(grep -o '"status": *"[a-z]*"' /tmp/velmora-check-all.json | sort | uniq -c | tr -s ' ' | tr '\n' ' ')
    printf 'run %d: %.2f s wall (load %s) %s\n' "$i" "$(echo "$end - $start" | bc)" "$load" "$partial"
done
