#!/usr/bin/env bash
# The program's private memory in the lobby after a first start and after a second one: on the
# first, the first-install copy and unpack and the lobby's screenshot have run, and what they used
# has been given back; the second starts from what the first left in the data folder. The client
# runs against the local server from an empty data folder; once the lobby's screenshot is written
# and a second has passed, its resident anonymous memory (RssAnon) must stay under LIMIT_KB.
#
#   pokerclient_memory_test.sh POKERCLIENT DEVSERVER CONTENT CERT LIMIT_KB
set -u
bin="$1"
server_bin="$2"
content="$3"
cert="$4"
limit_kb="$5"
. "$(dirname "$0")/program_test_lib.sh"

[ -d "$content/AssetBundle" ] || { echo "no packed content: skipped"; exit 0; }
start_devserver --seconds 90
printf '{"AppConst": {"GlobalHttpAddr": "%s/api/get-server-addr"}, "Network": {"CaFile": "%s"},
  "SystemInfo": {"deviceUniqueIdentifier": "memory-test-device"}}\n' "$https" "$cert" >"$work/p.json"
for start in first second; do
  "$bin" --data "$work/data" --app "$(dirname "$content")" --profile "$work/p.json" --seconds 30 \
    >"$work/client.txt" 2>&1 &
  client=$!
  for _ in $(seq 1 6000); do
    grep -q "screenshot a picture" "$work/client.txt" && break
    kill -0 "$client" 2>/dev/null || break
    sleep 0.005
  done
  grep -q "screenshot a picture" "$work/client.txt" || { stop_client "$client"; fail "no screenshot"; }
  sleep 1
  rss_kb=$(sed -n 's/^RssAnon:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$client/status")
  stop_client "$client"
  if [ "$start" = first ]; then
    grep -q "update: CC_CopyLocalRes" "$work/client.txt" || fail "no first-install copy"
  else
    grep -q "update: CC_CopyLocalRes" "$work/client.txt" && fail "a second first-install copy"
  fi
  [ -n "$rss_kb" ] || fail "no RssAnon in /proc/$client/status"
  [ "$rss_kb" -le "$limit_kb" ] ||
    fail "RssAnon in the lobby after a $start start $rss_kb kB, above $limit_kb kB"
  echo "private memory in the lobby after a $start start: $rss_kb kB (limit $limit_kb kB): ok"
done
