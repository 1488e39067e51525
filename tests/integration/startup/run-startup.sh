#!/usr/bin/env bash
# Starts scripts/run (set-up check, build check, server, window) on its own Xvfb display with a
# throw-away home and a free port, waits for a running velmora-server and the Velmora window,
# saves a screenshot, then closes the window and expects scripts/run to stop the server too.
set -euo pipefail
source_dir=$1
build_dir=$2
shots="$build_dir/tests/e2e/screenshots"
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
run_pid=""
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/run.log" ] && sed 's/^/scripts\/run: /' "$work/run.log" >&2
    exit 1
}
stop_all() {
    [ -n "$run_pid" ] && kill -TERM -- "-$run_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop_all EXIT

# A display of our own; its frame buffer is a file we can turn into a screenshot.
mkdir -p "$work/fb"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x860x24 -fbdir "$work/fb" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
[ "$display" != ":" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port
mkdir -p "$work/home"
# scripts/test runs the suite offscreen; this one wants the real xcb window on the display.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u VELMORA_STORE \
    -u VELMORA_MAILBOX DISPLAY="$display" HOME="$work/home" \
    VELMORA_LISTEN="127.0.0.1:$port" VELMORA_BACKEND_URL="$base" VELMORA_BUILD_DIR="$build_dir" \
    setsid "$source_dir/scripts/run" >"$work/run.log" 2>&1 </dev/null &
run_pid=$!

server_up=""
window=""
for _ in $(seq 240); do
    kill -0 "$run_pid" 2>/dev/null || fail "scripts/run stopped early"
    [ -z "$server_up" ] && curl -sf "$base/healthz" >/dev/null 2>&1 && server_up=yes
    if [ -z "$window" ]; then
        window=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"Velmora"/ && / [0-9]+x[0-9]+\+/ {print $1; exit}')
    fi
    [ -n "$server_up" ] && [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$server_up" ] || fail "velmora-server did not answer on $base/healthz"
[ -n "$window" ] || fail "no Velmora window appeared on $display"
grep -q "listening on $base" "$work/run.log" || fail "the server scripts/run started is not the one on $base"

sleep 3 # let the first frames settle before the picture
python3 "$source_dir/tests/support/xwd-to-png.py" "$work/fb/Xvfb_screen0" "$shots/run-startup.png" ||
    fail "could not save the screenshot"
echo "screenshot: $shots/run-startup.png"

# Close the window as a user would end the app; scripts/run then stops its server.
app_pid=$(ps -o pid=,comm= --ppid "$run_pid" | awk '$2 == "velmora" {print $1}')
[ -n "$app_pid" ] || fail "the window's process is not a child of scripts/run"
kill -TERM "$app_pid"
# Only our programs count: a session bus the keyring lookup started on the display (dbus-launch)
# lives as long as the display and goes with it below.
ours() { ps -o pid=,comm= -s "$run_pid" | awk '$2 ~ /^(velmora|velmora-server|run)$/' || true; }
for _ in $(seq 40); do
    [ -z "$(ours)" ] && break
    sleep 0.25
done
left=$(ours)
[ -z "$left" ] || fail "still running after the window closed: $left"
curl -sf "$base/healthz" >/dev/null 2>&1 && fail "the server still answers after scripts/run ended"
echo "PASS: scripts/run started velmora-server on $base and the Velmora window on $display, and stopped both"
