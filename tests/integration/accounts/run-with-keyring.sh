#!/bin/sh
# Runs a command on a private D-Bus session with its own gnome-keyring, unlocked with a throw-away
# password, in a temporary home, so the user's own keyring is never touched.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
    printf "velmora-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$@"
' sh "$@"
