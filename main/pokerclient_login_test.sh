#!/usr/bin/env bash
# The program against the local server, with the packaged content CONTENT (a StreamingAssets
# folder): the first scene asks the server for the addresses and the update control, copies the
# packaged archive out on this first start, hands over to the application frame; the sample
# scripts log in as a guest and reach the lobby; the server drops the connection once and the
# client logs in again with the reconnect flag, then quits cleanly. CERT is the local server's
# test certificate, which the client trusts.
#
#   pokerclient_login_test.sh POKERCLIENT DEVSERVER CONTENT CERT
set -u
bin="$1"
server_bin="$2"
content="$3"
cert="$4"
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "$1"
  echo "== client"; cat "$work/client.txt"
  echo "== server"; cat "$work/server.txt"
  exit 1
}

[ -d "$content/AssetBundle" ] || { echo "no packed content: skipped"; exit 0; }
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server_bin" --port "$port" --https-port 0 --drop-after 1 --seconds 60 >"$work/server.txt" 2>&1 &
server=$!
for _ in $(seq 1 2000); do
  grep -q "listening" "$work/server.txt" && grep -q "HTTPS on" "$work/server.txt" && break
  sleep 0.005
done
https=$(sed -n 's/.*HTTPS on \(https:[^ ]*\).*/\1/p' "$work/server.txt" | head -n1)
printf '{"AppConst": {"GlobalHttpAddr": "%s/api/get-server-addr"}, "Network": {"CaFile": "%s"},
  "SystemInfo": {"deviceUniqueIdentifier": "login-test-device"}}\n' "$https" "$cert" >"$work/p.json"
# Generous: a reconnect waits for its routine's next attempt; the test ends once both logins are
# answered (or the client gives up at 30 s).
"$bin" --data "$work/data" --app "$(dirname "$content")" --profile "$work/p.json" --seconds 30 \
  >"$work/client.txt" 2>&1 &
client=$!
for _ in $(seq 1 6000); do
  [ "$(grep -c "in the lobby" "$work/client.txt")" -ge 2 ] && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.005
done
kill -s TERM "$client" 2>/dev/null
wait "$client"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "quit cleanly" "$work/client.txt" || fail "no clean quit"
grep -q "update: CC_CopyLocalRes" "$work/client.txt" || fail "no first-install copy"
grep -q "AppFacade: start-up done" "$work/client.txt" || fail "no hand-over to the frame"
[ "$(grep -c "in the lobby" "$work/client.txt")" -ge 2 ] || fail "not logged in twice"
grep -q "login request, bind type 1$" "$work/server.txt" || fail "no first login"
grep -q "dropping the connection" "$work/server.txt" || fail "no drop"
grep -q "login request, bind type 1, reconnect" "$work/server.txt" || fail "no reconnect"
echo "login, drop and reconnect: ok"
