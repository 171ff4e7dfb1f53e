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
. "$(dirname "$0")/program_test_lib.sh"

[ -d "$content/AssetBundle" ] || { echo "no packed content: skipped"; exit 0; }
start_devserver --drop-after 1 --seconds 60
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
stop_client "$client"
grep -q "update: CC_CopyLocalRes" "$work/client.txt" || fail "no first-install copy"
grep -q "AppFacade: start-up done" "$work/client.txt" || fail "no hand-over to the frame"
[ "$(grep -c "in the lobby" "$work/client.txt")" -ge 2 ] || fail "not logged in twice"
grep -q "login request, bind type 1$" "$work/server.txt" || fail "no first login"
grep -q "dropping the connection" "$work/server.txt" || fail "no drop"
grep -q "login request, bind type 1, reconnect" "$work/server.txt" || fail "no reconnect"
echo "login, drop and reconnect: ok"
