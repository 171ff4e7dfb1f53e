#!/usr/bin/env bash
# Installs what is missing, builds the host, the packed sample content and the local game server,
# and runs the host for a few seconds against that server, printing what it does: the six
# start-up steps, the configuration documents and sheets found in start-up step 1, "Main.lua"
# (loaded from the content packages in bundle mode), "Game.OnInitOK", the login panel, the guest
# login answered by the local game server (the lobby), the connection dropped by the server and
# the reconnect, the frame loop, and the quit that releases the services in order.
#
#   DEMO_SECONDS=N   run N seconds (default 6)
#   DEMO_MODE=search run the plain sample scripts from the search path instead of the packages
#   DEMO_MODE=editor run the samples from their loose files: the assets (the login panel) from
#                    the authoring folder samples/ in editor mode, the scripts from the search path
# Further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 4)" --target pokerclient pack_samples \
  schema_content sample_config devserver >/dev/null
seconds=${DEMO_SECONDS:-6}
data=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$data"' EXIT
mkdir -p "$data/DataPC"
if [ "${DEMO_MODE:-bundle}" = search ]; then
  # The Lua host reads the scripts from the local package folder's "lua/" in search-path mode.
  cp -r samples/lua "$data/DataPC/lua"
  cp -r build/appdir/StreamingAssets/conf "$data/DataPC/conf"
  mode='"LuaBundleMode": false, '
elif [ "${DEMO_MODE:-bundle}" = editor ]; then
  # Editor mode reads the assets from the authoring folder above the application's data folder:
  # the program runs with samples/Assets as its data folder, so samples/ is that folder.
  cp -r samples/lua "$data/DataPC/lua"
  cp -r build/appdir/StreamingAssets/conf "$data/DataPC/conf"
  mode='"LuaBundleMode": false, '
  loader='"ResourcesSetting": {"LoaderType": 0}, '
  set -- --app "$PWD/samples/Assets" "$@"
else
  # The packaged content (the packed packages in "AssetBundle", the protocol's descriptor sets in
  # "conf/pb", the configuration group files in "conf") where the host reads it, the local
  # package folder; the first-install copy of the update flow will put it there.
  cp -r build/appdir/StreamingAssets/. "$data/DataPC/"
  mode=''
fi
# The local game server on a free loopback port; it drops the connection once, two seconds after
# the login, so the demo shows the reconnect.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
build/bin/devserver --port "$port" --drop-after 2 --seconds $((seconds + 5)) &
server=$!
printf '{%s"AppConst": {%s"ServerAddr": "127.0.0.1", "ServerPort": %s}}\n' "${loader:-}" "$mode" \
  "$port" >"$data/profile.json"
echo "== pokerclient --data $data --profile $data/profile.json --seconds $seconds"
build/bin/pokerclient --data "$data" --profile "$data/profile.json" --seconds "$seconds" "$@"
