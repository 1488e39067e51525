#!/usr/bin/env bash
# The README's account journey with curl against a real velmora-server using its default
# mailbox: sign up, ask for the verification mail, follow the link with the README's own command
# line, and find the address verified. The server's console names the mail's recipient and link.
set -euo pipefail
server=$1
readme=$2
fail() { echo "FAIL: $*" >&2; [ -f "$work/server.log" ] && sed 's/^/server: /' "$work/server.log" >&2; exit 1; }

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME VELMORA_MAILBOX VELMORA_STORE VELMORA_PUBLIC_URL VELMORA_LISTEN VELMORA_SMTP_URL
mkdir -p "$HOME"

# The one line of the README that follows the verification link, as the reader copies it.
mapfile -t lines < <(grep -F 'verify-email' "$readme" | grep -F 'curl' | sed -n 's/^[^`]*`\(curl [^`]*\)`.*$/\1/p')
[ "${#lines[@]}" = 1 ] || fail "expected one curl line with verify-email in the README, found ${#lines[@]}"
readme_line=${lines[0]}

# Made before the server starts: a background job opens its redirections in its own process, so
# the file may not exist yet when the first read below runs.
: >"$work/server.log"
"$server" --listen 127.0.0.1:0 --threads 1 --test-only-fast-password-hashing >"$work/server.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's|^velmora-server listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/server.log")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the server stopped at start"
    sleep 0.2
done
[ -n "$port" ] || fail "the server did not say where it listens"
base=http://127.0.0.1:$port

address=ada@example.org
answer=$(curl -s -X POST "$base/v1/auth/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$address\",\"password\":\"Correct-Horse-9\"}")
token=$(printf '%s' "$answer" | sed -n 's/.*"accessToken":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || fail "sign-up gave no access token: $answer"
curl -sf -X POST "$base/v1/auth/send-verification" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' -d '{}' >/dev/null ||
    fail "send-verification failed"

mailbox="$HOME/.local/share/velmora-server/mailbox"
for _ in $(seq 50); do
    compgen -G "$mailbox/*.eml" >/dev/null && break
    sleep 0.1
done
mail=$(ls "$mailbox"/*.eml | tail -1) || fail "no mail in the default mailbox $mailbox"
grep -q $'\r$' "$mail" || fail "the mail has no CRLF line ends, so the README line is not put to the test"

page=$(bash -c "$readme_line") || fail "the README line failed: $readme_line"
grep -q "Your email has been verified" <<<"$page" || fail "the README line did not verify: $page"
user=$(curl -s "$base/v1/auth/user" -H "Authorization: Bearer $token")
grep -q '"emailVerified":true' <<<"$user" || fail "the address is not verified: $user"

link=$(tr -d '\r' <"$mail" | grep -o "$base/verify-email?token=[^[:space:]]*")
for _ in $(seq 20); do grep -q "^mail to " "$work/server.log" && break; sleep 0.1; done
grep -qxF "mail to $address: $link" "$work/server.log" ||
    fail "the console does not name the recipient and link (want: mail to $address: $link)"
echo "PASS: the README line verified $address; the console showed: mail to $address: $link"
