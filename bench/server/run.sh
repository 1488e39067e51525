#!/usr/bin/env bash
# Load figures for velmora-server on loopback (see docs/benchmarks.md):
#   fan-out of one notice to every open stream (10,000 by default), memory per idle stream, and the
#   latency of a cheap authenticated call meanwhile; then sign-ins per second at the default argon2id
#   limits with the cheap call alongside, next to the raw argon2id rate of the machine.
# Usage: bench/server/run.sh [sqlite|postgresql://…]   (PostgreSQL runs two instances on one database)
# Build first: cmake --build build --target velmora-server velmora_server_load
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${VELMORA_BUILD_DIR:-build}
BIN=$BUILD/server/velmora-server
LOAD=$BUILD/bench/server/velmora_server_load
STORE_KIND=${1:-sqlite}
STREAMS=${BENCH_STREAMS:-10000}
SECONDS_SIGNIN=${BENCH_SECONDS:-10}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
if [ "$STORE_KIND" = sqlite ]; then STORE="sqlite:$work/bench.db"; else STORE="$STORE_KIND"; fi
ulimit -n "$(ulimit -Hn)"
pids=()

start_server() { # $1: name, then options; sets PORT_<name> and PID_<name>
    local name=$1; shift
    "$BIN" --listen 127.0.0.1:0 --store "$STORE" --mailbox "$work/mail" --no-access-log "$@" >"$work/$name.out" 2>"$work/$name.err" &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do grep -q listening "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
    printf -v "PID_$name" %s "$pid"
    printf -v "PORT_$name" %s "$(sed -n 's/.*listening on http:\/\/127.0.0.1://p' "$work/$name.out")"
}
stop_servers() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; pids=(); }
trap 'stop_servers; rm -rf "$work"' EXIT

echo "== store: ${STORE%%\?*}"
FAST=(--test-only-fast-password-hashing --hash-requests-per-minute 100000000 --max-connections-per-address 0)
start_server a "${FAST[@]}"
ports=$PORT_a; bench_pids=$PID_a
if [ "$STORE_KIND" != sqlite ]; then
    start_server b "${FAST[@]}"
    ports="$PORT_a,$PORT_b"; bench_pids="$PID_a,$PID_b"
fi
users=$(( (STREAMS + 4) / 5 )) # five streams per session at most
"$LOAD" signups --port "$PORT_a" --count "$users" --out "$work/tokens" --prefix "fan$$-"
echo "== $STREAMS idle streams, one notice to everyone"
"$LOAD" fanout --ports "$ports" --pids "$bench_pids" --tokens "$work/tokens" --streams "$STREAMS" \
    --post "$BIN admin --store '$STORE' post-notice --to all --title Bench --message fan-out >/dev/null"
stop_servers

echo "== raw argon2id rate on this machine, no server"
"$LOAD" raw --seconds "$SECONDS_SIGNIN"
echo "== sign-ins at the default argon2id limits (19 MiB, t=2), cheap call alongside"
start_server s --trust-proxy --hash-requests-per-minute 100000000
"$LOAD" signups --port "$PORT_s" --count 1 --out "$work/one" --prefix "signin$$-"
"$LOAD" signins --port "$PORT_s" --pid "$PID_s" --email "signin$$-0@example.org" --password 'Bench-Passw0rd!' \
    --seconds "$SECONDS_SIGNIN" --clients "${BENCH_CLIENTS:-16}" --token "$(head -1 "$work/one")"
