#!/usr/bin/env bash
# What a scan costs in units the machine's load does not change: the instructions the scan runs in
# user space (callgrind, one measuring thread) and the system calls it makes (strace -c), next to
# du's and jdupes' system calls over the same trees. Use it on trees compare.sh made (KEEP=1).
#
#   bench/cleaning/counts.sh [ROOT] [quick|dups|all]
#
# Environment: BUILD_DIR, CLI and PHASES (to count other builds of the two programs).
# Under valgrind OpenSSL sees no SHA extensions and hashes in software, so the duplicates count is
# mostly SHA-256 done the slow way: compare it only with another count taken the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
ROOT=${1:-/tmp/velmora-bench-home}
WHAT=${2:-all}
DUPS=$ROOT-dups
CLI=${CLI:-$BUILD_DIR/cli/velmora-cli}
PHASES=${PHASES:-$BUILD_DIR/bench/cleaning/velmora-bench-scan-phases}

for tool in jq valgrind strace du jdupes; do
    command -v "$tool" >/dev/null || { echo "counts.sh: $tool is missing" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
NOXDG=(env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME)

# instructions HOME TYPE: user-space instructions of one in-process scan on one thread.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$WORK/cg" "$PHASES" "$1" "$2" 1 >/dev/null 2>"$WORK/cg.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/cg.log"
}

# syscalls LABEL COMMAND...: the system calls of a command and its threads, the five most made.
syscalls() {
    local label=$1
    shift
    strace -f -c -o "$WORK/strace" "$@" >/dev/null 2>&1 || true
    local total top
    total=$(awk '$NF == "total" { print $4 }' "$WORK/strace")
    top=$(awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, $NF }' "$WORK/strace" | sort -rn | head -5 |
        awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }')
    printf "  %-44s %8d system calls (%s)\n" "$label" "$total" "$top"
}

if [ "$WHAT" = quick ] || [ "$WHAT" = all ]; then
    "${NOXDG[@]}" HOME="$ROOT" "$CLI" scan --type quickClean --json >"$WORK/quick.json"
    jq -j '.items[] | .path + "\u0000"' "$WORK/quick.json" >"$WORK/entries0"
    echo "quickClean on $ROOT ($(jq '.items | length' "$WORK/quick.json") items)"
    echo "  user-space instructions, in-process scan, one thread: $(instructions "$ROOT" quickClean)"
    syscalls "velmora-cli scan --type quickClean --json" "${NOXDG[@]}" HOME="$ROOT" "$CLI" scan --type quickClean --json
    syscalls "du -sb --apparent-size <same entries>" du -sb --apparent-size --files0-from="$WORK/entries0"
fi
if [ "$WHAT" = dups ] || [ "$WHAT" = all ]; then
    echo "duplicates in $DUPS/Downloads"
    echo "  user-space instructions, in-process scan, one thread: $(instructions "$DUPS" duplicates)"
    syscalls "velmora-cli scan --type duplicates --json" "${NOXDG[@]}" HOME="$DUPS" "$CLI" scan --type duplicates --json
    syscalls "jdupes -r -q <Downloads>" jdupes -r -q "$DUPS/Downloads"
fi
