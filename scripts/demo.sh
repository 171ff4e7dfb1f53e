#!/usr/bin/env bash
# Installs what is missing, builds the host, the packaged content (with its archive and version
# file), the sample update package and the local server, and runs the host against that server
# for a few seconds from a first start, printing what it does: the first scene with the update
# screen, the server-address discovery and the update control over HTTPS, the first-install copy
# of the packaged archive, the sample update package (readme, download, check, unpacking) and the
# CDN file list, as a timeline of update states and progress ("update: ..."); then the launcher
# and the six start-up steps, "Main.lua" (from the installed packages), "Game.OnInitOK", the
# login panel, the guest login answered by the local game server (the lobby: its music through the
# audio manager, its scene loaded with progress), the connection
# dropped by the server and the reconnect, the frame loop, and the quit that releases the
# services in order.
#
#   DEMO_SECONDS=N   run N seconds (default 8)
#   DEMO_MODE=editor editor mode: the host runs over a copy of the authoring folder samples/ laid
#                    out as the authoring project (its Assets folder is the application folder,
#                    the scripts are the project's Lua folder), with the device profile's
#                    "ResourcesSetting": {"LoaderType": 0} and "AppConst": {"LuaBundleMode": false}:
#                    scripts, panel templates and other assets come from the loose files; the
#                    update flow, the login and the lobby run as in the normal demo
#   DEMO_LOGIN=facebook / DEMO_LOGIN=apple
#                    the scripts log in through the social SDK / Sign in with Apple (the phone's
#                    stand-ins, with the demo accounts of the device profile) instead of as a guest
# Further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 4)" --target pokerclient pack_samples \
  schema_content sample_config packaged_archive devserver test_cert >/dev/null
seconds=${DEMO_SECONDS:-8}
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
# The local server: the game server on a free loopback port (it drops the connection once, two
# seconds after the login, so the demo shows the reconnect) and the start-up contract over HTTPS
# on another: the server address, an update control for application version 1000 offering
# resource version 1.0.1 in one step from 1.0.0, the package folder with its readme, file list and
# archive, and the CDN file list.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
build/bin/devserver --port "$port" --https-port 0 --root build/devserver/www \
  --data-version 10000001 --step 10000000:10000001 --cdn-step 10000001:1 \
  --drop-after 2 --seconds $((seconds + 5)) >"$work/server.txt" 2>&1 &
server=$!
for _ in $(seq 1 2000); do
  grep -q "HTTPS on" "$work/server.txt" && grep -q "listening" "$work/server.txt" && break
  sleep 0.005
done
https=$(sed -n 's/.*HTTPS on \(https:[^ ]*\).*/\1/p' "$work/server.txt" | head -n1)
cat "$work/server.txt"
app=build/appdir
app_const=""
editor=""
if [ "${DEMO_MODE:-}" = editor ]; then
  # The authoring project: the sample folder as it is, its Lua folder where the project keeps its
  # scripts, and the application package's packaged files (the update flow's version file and
  # archive) beside its assets.
  project="$work/project"
  cp -r samples "$project"
  mkdir -p "$project/Assets/client-code/LuaFramework"
  ln -s "$project/lua" "$project/Assets/client-code/LuaFramework/Lua"
  ln -s "$PWD/build/appdir/StreamingAssets" "$project/Assets/StreamingAssets"
  app="$project/Assets"
  app_const=', "LuaBundleMode": false'
  editor=', "ResourcesSetting": {"LoaderType": 0}'
  echo "== editor mode: scripts, panels and assets from the loose files of $project;" \
    "the update flow still installs the packaged content, which editor mode does not read" \
    "(only the configuration comes from it)"
fi
# The social and Apple accounts of the phone's stand-in SDKs, for DEMO_LOGIN=facebook / apple.
accounts=', "Facebook": {"UserId": "fb-demo-0001", "Name": "Demo Player"},
  "AppleAuth": {"UserId": "apple-demo-0001", "GivenName": "Demo", "FamilyName": "Player",
  "Email": "demo.player@example.com"}'
# The client trusts the local server's test certificate and asks it for the server address.
# The device's identifier is what the guest login's account is bound to.
printf '{"AppConst": {"GlobalHttpAddr": "%s/api/get-server-addr"%s}, "Network": {"CaFile": "%s"},
  "SystemInfo": {"deviceUniqueIdentifier": "demo-device-0001"}%s%s}\n' \
  "$https" "$app_const" "$PWD/build/test_tls/test_cert.pem" "$editor" "$accounts" \
  >"$work/profile.json"
echo "== pokerclient --data $work/data --app $app --profile $work/profile.json" \
  "--seconds $seconds"
build/bin/pokerclient --data "$work/data" --app "$app" --profile "$work/profile.json" \
  --seconds "$seconds" "$@"
