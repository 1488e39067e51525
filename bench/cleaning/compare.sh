#!/usr/bin/env bash
# Times velmora-cli's scans side by side with du and jdupes on synthetic homes, with warm caches:
# every command runs once untimed, then the two commands of a comparison take turns RUNS times
# (so a change of machine load hits both) and the best wall time of each counts.
#
#   bench/cleaning/compare.sh [ROOT] [quick|dups|all]
#
#   quick: ROOT holds a desktop home (velmora-bench-home --layout tree). The items of
#          `velmora-cli scan --type quickClean --json` are checked against what the generator
#          made (every cache, log and trashed entry listed, nothing precious), and the scan is
#          timed against `du -sb --apparent-size` over exactly those items' paths.
#   dups:  ROOT-dups holds a Downloads folder of duplicates (--layout dups).
#          `velmora-cli scan --type duplicates --json` is timed against `jdupes -r -q` on that
#          folder, and both sets of groups are compared with each other and with the made ones.
#
# Environment: FILES DEPTH APPS (tree), DUP_FILES DUP_BYTES TWIN_PAIRS NEAR_SHARE (dups), RUNS,
# BUILD_DIR, CLI and PHASES (to time other builds of the two programs), NO_BUILD=1 (use the
# programs as they are), KEEP=1 to keep the generated trees (they are deleted at the end otherwise),
# PRIORITY=1 to run every timed command under `chrt -f 10` (as root): on a machine others keep
# busy, the commands then get the cores as on an idle one, so their wall times can be compared
# with the goals (they still share caches and memory bandwidth with the rest).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
ROOT=${1:-/tmp/velmora-bench-home}
WHAT=${2:-all}
DUPS=$ROOT-dups
FILES=${FILES:-200000}
DEPTH=${DEPTH:-3}
APPS=${APPS:-24}
DUP_FILES=${DUP_FILES:-2000}
DUP_BYTES=${DUP_BYTES:-911000000}
TWIN_PAIRS=${TWIN_PAIRS:-300}
NEAR_SHARE=${NEAR_SHARE:-0.4}
RUNS=${RUNS:-5}
KEEP=${KEEP:-0}
CLI=${CLI:-$BUILD_DIR/cli/velmora-cli}
GEN=$BUILD_DIR/bench/cleaning/velmora-bench-home
PHASES=${PHASES:-$BUILD_DIR/bench/cleaning/velmora-bench-scan-phases}

PRIORITY=${PRIORITY:-0}
RUN_AS=()
[ "$PRIORITY" = 1 ] && RUN_AS=(chrt -f 10)

for tool in jq jdupes du /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
[ "${NO_BUILD:-0}" = 1 ] || cmake --build "$BUILD_DIR" --target velmora-cli velmora-bench-home velmora-bench-scan-phases >/dev/null

WORK=$(mktemp -d)
cleanup() {
    rm -rf "$WORK"
    if [ "$KEEP" != 1 ]; then rm -rf "$ROOT" "$DUPS"; fi
}
trap cleanup EXIT

# The scan sees only the synthetic home.
NOXDG=(env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME)

load() { cut -d' ' -f1-3 /proc/loadavg; }

# race LABEL_A LABEL_B: runs the commands in the arrays A and B (after one untimed run each) RUNS
# times in turn, and prints for each the best wall time, the best CPU time (user + system, which
# the load of the machine inflates far less) and the peak RSS, and the ratios A/B. RATIO is the
# wall ratio.
race() {
    local labelA=$1 labelB=$2 i side wall rss cpu
    local wallA="" wallB="" cpuA="" cpuB="" rssA=0 rssB=0
    "${A[@]}" >/dev/null 2>&1 || true
    "${B[@]}" >/dev/null 2>&1 || true
    local before
    before=$(load)
    one() { # prints "wall rss cpu" of one run of "$@"
        local t0 t1
        t0=$EPOCHREALTIME
        "${RUN_AS[@]}" /usr/bin/time -f "%M %U %S" -o "$WORK/time" "$@" >/dev/null 2>&1 || true
        t1=$EPOCHREALTIME
        tail -1 "$WORK/time" | awk -v w="$(awk "BEGIN{printf \"%.3f\", $t1 - $t0}")" '{printf "%s %s %.2f\n", w, $1, $2 + $3}'
    }
    min() { if [ -z "$1" ] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi; }
    for i in $(seq "$RUNS"); do
        # The order alternates, so neither command always runs on the other's leftovers.
        for side in $([ $((i % 2)) = 1 ] && echo "A B" || echo "B A"); do
            if [ "$side" = A ]; then
                read -r wall rss cpu < <(one "${A[@]}")
                wallA=$(min "$wallA" "$wall"); cpuA=$(min "$cpuA" "$cpu")
                [ "$rss" -gt "$rssA" ] && rssA=$rss
            else
                read -r wall rss cpu < <(one "${B[@]}")
                wallB=$(min "$wallB" "$wall"); cpuB=$(min "$cpuB" "$cpu")
                [ "$rss" -gt "$rssB" ] && rssB=$rss
            fi
        done
    done
    RATIO=$(awk "BEGIN{printf \"%.2f\", $wallA / $wallB}")
    printf "  %-52s wall %7ss  cpu %5ss  %8d KiB\n" "$labelA" "$wallA" "$cpuA" "$rssA"
    printf "  %-52s wall %7ss  cpu %5ss  %8d KiB\n" "$labelB" "$wallB" "$cpuB" "$rssB"
    printf "  ratio %s / %s: wall %s, cpu %s   (best of %s%s; load average before: %s, after: %s)\n" \
        "${labelA%% *}" "${labelB%% *}" "$RATIO" \
        "$(awk "BEGIN{if ($cpuB > 0) printf \"%.2f\", $cpuA / $cpuB; else print \"-\"}")" "$RUNS" \
        "$([ "$PRIORITY" = 1 ] && echo ", under chrt -f 10")" "$before" "$(load)"
}

quick() {
    if [ ! -e "$ROOT/.generated-$FILES-$DEPTH-$APPS" ]; then
        rm -rf "$ROOT"
        "$GEN" --root "$ROOT" --layout tree --files "$FILES" --depth "$DEPTH" --apps "$APPS"
        touch "$ROOT/.generated-$FILES-$DEPTH-$APPS"
    fi
    local scan=("${NOXDG[@]}" HOME="$ROOT" "$CLI" scan --type quickClean --json)
    "${scan[@]}" >"$WORK/quick.json"
    # The same entries du measures: the items' own paths, as the scan printed them.
    jq -j '.items[] | .path + "\u0000"' "$WORK/quick.json" >"$WORK/entries0"
    jq -r '.items[].path' "$WORK/quick.json" | LC_ALL=C sort >"$WORK/listed"
    LC_ALL=C sort "$ROOT/.velmora-bench-listed" >"$WORK/expected"
    local missing extra precious
    missing=$(LC_ALL=C comm -13 "$WORK/listed" "$WORK/expected" | wc -l)
    extra=$(LC_ALL=C comm -23 "$WORK/listed" "$WORK/expected" | wc -l)
    # An item that is, holds or lies inside precious data.
    precious=$(awk 'NR==FNR { p[$0] = 1; next }
                    { for (q in p) if ($0 == q || index($0, q "/") == 1 || index(q, $0 "/") == 1) { n++; break } }
                    END { print n + 0 }' "$ROOT/.velmora-bench-precious" "$WORK/listed")
    echo "quickClean on $ROOT: $FILES files, depth $DEPTH, $APPS applications"
    echo "  items listed: $(wc -l <"$WORK/listed") (expected $(wc -l <"$WORK/expected"); missing $missing, unexpected $extra, touching precious data $precious)"
    echo "  scanned size: $(jq '.totalSize' "$WORK/quick.json") bytes; du over the same entries: $(du -scb --apparent-size --files0-from="$WORK/entries0" | tail -1 | cut -f1) bytes (du also counts folders' own sizes)"
    A=("${scan[@]}")
    B=(du -sb --apparent-size --files0-from="$WORK/entries0")
    race "velmora-cli scan --type quickClean --json" "du -sb --apparent-size <same entries>"
    echo "  goal velmora-cli <= 0.5 x du: $(awk "BEGIN{print ($RATIO <= 0.5) ? \"met\" : \"not met\"}")"
    A=("$PHASES" "$ROOT" quickClean)
    B=(du -sb --apparent-size --files0-from="$WORK/entries0")
    race "velmora-bench-scan-phases quickClean (in-process)" "du -sb --apparent-size <same entries>"
}

# Groups as lines of tab-separated sorted paths, the lines sorted.
velmoraGroups() {
    jq -r '[.items[] | select(.isDuplicate)] | group_by(.duplicateGroup) | .[] | map(.path) | sort | join("\t")' "$1" |
        LC_ALL=C sort
}
jdupesGroups() {
    jq -R -s -r 'split("\n\n") | map(split("\n") | map(select(length > 0)) | sort | join("\t")) | .[] | select(length > 0)' "$1" |
        LC_ALL=C sort
}

dups() {
    local marker="$DUPS/.generated-$DUP_FILES-$DUP_BYTES-$TWIN_PAIRS-$NEAR_SHARE"
    if [ ! -e "$marker" ]; then
        rm -rf "$DUPS"
        "$GEN" --root "$DUPS" --layout dups --dup-files "$DUP_FILES" --dup-bytes "$DUP_BYTES" \
            --twin-pairs "$TWIN_PAIRS" --near-share "$NEAR_SHARE"
        touch "$marker"
    fi
    local scan=("${NOXDG[@]}" HOME="$DUPS" "$CLI" scan --type duplicates --json)
    "${scan[@]}" >"$WORK/dups.json"
    jdupes -r -q "$DUPS/Downloads" >"$WORK/jdupes.txt" || true
    velmoraGroups "$WORK/dups.json" >"$WORK/vgroups"
    jdupesGroups "$WORK/jdupes.txt" >"$WORK/jgroups"
    LC_ALL=C sort "$DUPS/.velmora-bench-groups" >"$WORK/egroups"
    local files bytes
    files=$(find "$DUPS/Downloads" -maxdepth 1 -type f | wc -l)
    bytes=$(du -sb --apparent-size "$DUPS/Downloads" | cut -f1)
    echo "duplicates in $DUPS/Downloads: $files files, $bytes bytes, $TWIN_PAIRS twin pairs, near-twin share $NEAR_SHARE"
    echo "  velmora: $(wc -l <"$WORK/vgroups") groups, $(tr '\t' '\n' <"$WORK/vgroups" | grep -c .) files;" \
        "jdupes: $(wc -l <"$WORK/jgroups") groups, $(tr '\t' '\n' <"$WORK/jgroups" | grep -c .) files;" \
        "made: $(wc -l <"$WORK/egroups") groups"
    echo "  same groups as jdupes: $(cmp -s "$WORK/vgroups" "$WORK/jgroups" && echo yes || echo NO);" \
        "as made: $(cmp -s "$WORK/vgroups" "$WORK/egroups" && echo yes || echo NO);" \
        "one copy kept per group: $(jq '[.items[] | select(.isKeptCopy and (.isSelected | not))] | length' "$WORK/dups.json")"
    A=("${scan[@]}")
    B=(jdupes -r -q "$DUPS/Downloads")
    race "velmora-cli scan --type duplicates --json" "jdupes -r -q <Downloads>"
    echo "  goal velmora-cli <= 1.0 x jdupes: $(awk "BEGIN{print ($RATIO <= 1.0) ? \"met\" : \"not met\"}")"
    A=("$PHASES" "$DUPS" duplicates)
    B=(jdupes -r -q "$DUPS/Downloads")
    race "velmora-bench-scan-phases duplicates (in-process)" "jdupes -r -q <Downloads>"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(load)"
case $WHAT in
quick) quick ;;
dups) dups ;;
all) quick; dups ;;
*) echo "usage: compare.sh [ROOT] [quick|dups|all]" >&2; exit 2 ;;
esac
