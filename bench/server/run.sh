#!/usr/bin/env bash
# Load figures for velmora-server on loopback with wrk:
#   sign-ins per second (argon2 at the interactive limits), authenticated function calls per second,
#   idle notice streams and the memory each costs, fan-out of one notice to 1,000 streams.
# Usage: bench/server/run.sh [sqlite|postgresql://…]   (build first: cmake --build build --target velmora-server)
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${VELMORA_BUILD_DIR:-build}/server/velmora-server
STORE_KIND=${1:-sqlite}
DURATION=${BENCH_DURATION:-10s}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
if [ "$STORE_KIND" = sqlite ]; then STORE="sqlite:$work/bench.db"; else STORE="$STORE_KIND"; fi
ulimit -n 30000 2>/dev/null || ulimit -n "$(ulimit -Hn)"

start_server() { # $@: extra options
    "$BIN" --listen 127.0.0.1:0 --store "$STORE" --mailbox "$work/mail" --no-access-log "$@" >"$work/out" 2>"$work/err" &
    server_pid=$!
    for _ in $(seq 50); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
    BASE=$(sed -n 's/.*listening on //p' "$work/out")
}
stop_server() { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
trap 'stop_server; rm -rf "$work"' EXIT

json_field() { python3 -c "import json,sys; print(json.load(sys.stdin)[\"$1\"])"; }

echo "== store: ${STORE%%\?*}"
start_server
export BENCH_EMAIL="bench-$$@example.org" BENCH_PASSWORD="Bench-Passw0rd!"
BENCH_TOKEN=$(curl -s -X POST "$BASE/v1/auth/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$BENCH_EMAIL\",\"password\":\"$BENCH_PASSWORD\"}" | json_field accessToken)
export BENCH_TOKEN

echo "== sign-in (argon2id, interactive limits)"
wrk -t2 -c4 -d"$DURATION" -s bench/server/signin.lua "$BASE/v1/auth/signin" | grep -E "Requests/sec|Latency|Non-2xx"
echo "== authenticated function calls (getUserProfile)"
wrk -t2 -c64 -d"$DURATION" -s bench/server/call.lua "$BASE" | grep -E "Requests/sec|Latency|Non-2xx"
stop_server

echo "== idle streams and fan-out"
start_server --test-only-fast-password-hashing
python3 bench/server/streams.py --base "$BASE" --pid "$server_pid" --streams "${BENCH_STREAMS:-10000}" \
    --users 1000 --fanout 1000 --admin "$BIN admin --store $STORE"
