#!/usr/bin/env bash
# The program killed at each point of a resource update starts next time on a version that runs
# whole. A first run installs the packaged content (resource version 1.0.0) from the application
# folder APPDIR; from a copy of that state, each run updates to the local server's sample package
# 1.0.1 (from WWW) and is killed at one point (HOST_UPDATE_KILL_AT ends the process there; a
# transfer cut by the server stands for a kill while downloading). Started again against a server
# that offers no update, it must run on 1.0.0 or 1.0.1 whole (the very files and version of the
# first install or of an update that was never killed); started once more with the update, it
# must end on 1.0.1 whole and run the updated Main.lua. POKERCLIENT is the program's test build
# (pokerclient_testhooks): the program a user runs has no kill points that end it.
#
#   pokerclient_update_kill_test.sh POKERCLIENT DEVSERVER APPDIR WWW CAFILE
set -u
bin="$1"
server_bin="$2"
appdir="$3"
www="$4"
cafile="$5"
work=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null; done; rm -rf "$work"' EXIT

package="$www/1000/10000001/DataPC.7z"
for f in "$appdir/StreamingAssets/DataPC.7z" "$package" "$cafile"; do
  [ -f "$f" ] || { echo "no $f: skipped"; exit 0; }
done

fail() {
  echo "$1"
  [ -f "$work/client.txt" ] && { echo "== client"; grep -v "frame [0-9]" "$work/client.txt"; }
  exit 1
}

free_ports() {
  python3 -c '
import socket
ss = [socket.socket() for _ in range(3)]
for s in ss: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in ss])'
}

# Starts a local server (game port, HTTPS for the start-up, HTTP for the packages) with the
# update-control document $1 and any further options; sets $profile for the client.
start_server() {
  local doc="$1"
  shift
  read -r game https http < <(free_ports)
  sed "s/@HTTP@/$http/" "$doc" >"$work/uc-$https.xml"
  "$server_bin" --port "$game" --https-port "$https" --http-port "$http" --root "$www" \
    --update-control "$work/uc-$https.xml" --seconds 120 "$@" >"$work/server-$https.txt" 2>&1 &
  servers+=($!)
  for _ in $(seq 1 2000); do
    grep -q "HTTP on" "$work/server-$https.txt" && break
    sleep 0.005
  done
  profile="$work/p-$https.json"
  printf '{"AppConst": {"ServerAddr": "127.0.0.1", "ServerPort": %s, "GlobalHttpAddr": "https://127.0.0.1:%s/api/get-server-addr"}, "Network": {"CaFile": "%s"}}\n' \
    "$game" "$https" "$cafile" >"$profile"
}

# Runs the client on the data folder $1 until it has handed over to the scripts (or ended).
run_client() {
  # Emptied here, not by the child's redirection, so the wait below never reads the last run's.
  : >"$work/client.txt"
  "$bin" --data "$1" --app "$appdir" --profile "$profile" --seconds 20 >"$work/client.txt" 2>&1 &
  local client=$!
  for _ in $(seq 1 4000); do
    grep -q "Main.lua.*Main started" "$work/client.txt" && break
    kill -0 "$client" 2>/dev/null || break
    sleep 0.005
  done
  kill -s TERM "$client" 2>/dev/null
  wait "$client"
  return $?
}

res_version() {
  sqlite3 "$1/settings.sqlite" "select value from prefs where key = 'ResVersionKey'" 2>/dev/null
}

# The installed bundle folder as "hash path" lines.
tree_of() {
  (cd "$1/DataPC" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

sha=$(sha256sum "$package" | cut -d' ' -f1)
cat >"$work/none.xml" <<EOF
<update_control version="1"><version_control><available>
<version_info client_version="1000" is_force="0" data_version="10000000" data_addr="http://127.0.0.1:@HTTP@/res/1000"/>
</available></version_control></update_control>
EOF
cat >"$work/update.xml" <<EOF
<update_control version="1"><version_control><available>
<version_info client_version="1000" is_force="0" data_version="10000001" data_addr="http://127.0.0.1:@HTTP@/res/1000"/>
</available><resource_version>
<res_info from_version="10000000" to_version="10000001" sha256="$sha"/>
</resource_version></version_control></update_control>
EOF

# The installed 1.0.0, and 1.0.1 as an update that is never killed leaves it.
start_server "$work/none.xml"
mkdir -p "$work/base"
run_client "$work/base" || fail "first install: exit code $?"
[ "$(res_version "$work/base")" = 10000000 ] || fail "first install: version $(res_version "$work/base")"
tree_of "$work/base" >"$work/base.tree"
cp -r "$work/base" "$work/whole"
start_server "$work/update.xml"
run_client "$work/whole" || fail "update: exit code $?"
grep -q "Main.lua (update 1.0.1)" "$work/client.txt" || fail "update: the updated Main.lua did not run"
[ "$(res_version "$work/whole")" = 10000001 ] || fail "update: version $(res_version "$work/whole")"
tree_of "$work/whole" >"$work/whole.tree"

for point in download check unpack filelist commit switch version cleanup; do
  data="$work/killed-$point"
  rm -rf "$data"
  cp -r "$work/base" "$data"
  if [ "$point" = download ]; then
    # The server cuts the first transfer of the archive (its HEAD counts as the first use): the client waits at its retry dialog
    # with part of the archive on disk, and is killed there.
    start_server "$work/update.xml" --fault "/res/1000/10000001/DataPC.7z=truncate:300@2"
    : >"$work/client.txt"
    "$bin" --data "$data" --app "$appdir" --profile "$profile" --seconds 20 >"$work/client.txt" 2>&1 &
    client=$!
    for _ in $(seq 1 4000); do
      grep -q "CC_NotNetwork" "$work/client.txt" && break
      sleep 0.005
    done
    kill -s KILL "$client" 2>/dev/null
    wait "$client" 2>/dev/null
    [ -f "$data/temp/DataPC.7z" ] || fail "$point: no part of the archive on disk"
  else
    start_server "$work/update.xml"
    HOST_UPDATE_KILL_AT="$point" run_client "$data"
    code=$?
    [ "$code" -eq 137 ] || fail "$point: not killed there (exit code $code)"
    grep -q "update killed at $point" "$work/client.txt" || fail "$point: no kill line"
  fi
  # The next start, with no update offered: the version that runs is one of the two, whole.
  start_server "$work/none.xml"
  run_client "$data" || fail "$point: restart exit code $?"
  grep -q "Main.lua.*Main started" "$work/client.txt" || fail "$point: the restart ran no Main.lua"
  tree_of "$data" >"$work/now.tree"
  version_seen=$(res_version "$data")
  case "$version_seen" in
    10000000) diff -q "$work/now.tree" "$work/base.tree" >/dev/null || fail "$point: 1.0.0 mixed" ;;
    10000001) diff -q "$work/now.tree" "$work/whole.tree" >/dev/null || fail "$point: 1.0.1 mixed" ;;
    *) fail "$point: version $(res_version "$data")" ;;
  esac
  # And with the update: it ends on 1.0.1.
  start_server "$work/update.xml"
  run_client "$data" || fail "$point: update exit code $?"
  grep -q "Main.lua (update 1.0.1)" "$work/client.txt" ||
    fail "$point: the restart did not run the updated Main.lua"
  [ "$(res_version "$data")" = 10000001 ] || fail "$point: version $(res_version "$data")"
  tree_of "$data" | diff - "$work/whole.tree" >/dev/null || fail "$point: another set of files"
  [ ! -e "$data/DataPC.staging" ] && [ ! -e "$data/DataPC.journal" ] ||
    fail "$point: staging left behind"
  echo "killed at $point: starts whole on $version_seen, then updates to 1.0.1"
done
echo "update killed at each point: ok"
