#!/bin/sh
# Runs a command on a private D-Bus session with its own gnome-keyring, unlocked with a throw-away
# password, in a temporary home, so the user's own keyring is never touched. With
# VELMORA_TEST_KEYRING=none the daemon runs without any keyring (a desktop where none was set up).
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
    if [ "${VELMORA_TEST_KEYRING:-}" = none ]; then
        gnome-keyring-daemon --start --components=secrets >/dev/null
    else
        printf "velmora-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    fi
    "$@"
' sh "$@"
