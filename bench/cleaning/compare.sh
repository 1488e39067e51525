#!/usr/bin/env bash
# Times velmora-cli's scan side by side with du, gdu and jdupes on the same synthetic home, with
# warm caches (every command runs once before it is timed; the best of RUNS runs counts).
#
#   bench/cleaning/compare.sh [ROOT]      environment: FILES DEPTH DUP_SHARE RUNS BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
ROOT=${1:-/tmp/velmora-bench-home}
FILES=${FILES:-200000}
DEPTH=${DEPTH:-3}
DUP_SHARE=${DUP_SHARE:-0.3}
RUNS=${RUNS:-5}
CLI=$BUILD_DIR/cli/velmora-cli
GEN=$BUILD_DIR/bench/cleaning/velmora-bench-home
cmake --build "$BUILD_DIR" --target velmora-cli velmora-bench-home >/dev/null

if [ ! -e "$ROOT/.generated-$FILES-$DEPTH-$DUP_SHARE" ]; then
    rm -rf "$ROOT" "$ROOT-dups"
    "$GEN" --root "$ROOT" --files "$FILES" --depth "$DEPTH" --dup-share "$DUP_SHARE"
    "$GEN" --root "$ROOT-dups" --layout dups --files "$FILES" --dup-share "$DUP_SHARE"
    touch "$ROOT/.generated-$FILES-$DEPTH-$DUP_SHARE"
fi

# The same entries a quickClean scan measures: everything directly inside the cache, data
# (without its Trash), state and Trash folders.
shopt -s nullglob
entries=("$ROOT"/.cache/* "$ROOT"/.local/state/* "$ROOT"/.local/share/Trash/files/*)
for e in "$ROOT"/.local/share/*; do
    [ "$(basename "$e")" = Trash ] || entries+=("$e")
done

NOXDG=(env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME)

TIMING=$(mktemp)
trap 'rm -f "$TIMING"' EXIT

# best wall seconds and peak resident KiB over RUNS runs, after one warm-up run
measure() {
    "$@" >/dev/null 2>&1 || true
    local best="" peak=0 out
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -f "%e %M" -o "$TIMING" "$@" >/dev/null 2>&1 || true
        out=$(tail -1 "$TIMING")
        read -r wall rss <<<"$out"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall; fi
        if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
    done
    printf "%-58s %8ss %8d KiB\n" "$LABEL" "$best" "$peak"
}

echo "home: $ROOT  files: $FILES  depth: $DEPTH  duplicate share: $DUP_SHARE  entries: ${#entries[@]}"
echo "items found: $("${NOXDG[@]}" HOME="$ROOT" "$CLI" scan --type quickClean --json | grep -c '"path"')"
LABEL="velmora-cli scan --type quickClean --json" measure "${NOXDG[@]}" HOME="$ROOT" "$CLI" scan --type quickClean --json
LABEL="du -sb --apparent-size <same entries>" measure du -sb --apparent-size "${entries[@]}"
LABEL="gdu -npsa <home>" measure gdu -n -p -s -a "$ROOT"
echo "duplicate candidates: $(find "$ROOT-dups/Downloads" "$ROOT-dups/.local/share" -maxdepth 1 -type f | wc -l)"
LABEL="velmora-cli scan --type duplicates --json" measure "${NOXDG[@]}" HOME="$ROOT-dups" "$CLI" scan --type duplicates --json
LABEL="jdupes -r -q <Downloads> <data folder>" measure jdupes -r -q "$ROOT-dups/Downloads" "$ROOT-dups/.local/share"
