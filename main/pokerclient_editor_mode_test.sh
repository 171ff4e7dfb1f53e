#!/usr/bin/env bash
# The program in editor mode over a copy of the authoring folder SAMPLES, laid out as the
# authoring project: its Assets folder is the application folder (with the packaged files of
# APPDIR/StreamingAssets beside the assets, for the update flow), its scripts are the project's
# Lua folder. The device profile selects the loose-file loader ("ResourcesSetting":
# {"LoaderType": 0}) and scripts from the search path ("AppConst": {"LuaBundleMode": false}).
# The copy's Main.lua and login panel are marked, so that the run shows they were read from the
# loose files and not from the installed packages: "Main.lua" starts, the sample scripts open the
# login panel, log in as a guest against the local server and quit cleanly.
#
#   pokerclient_editor_mode_test.sh POKERCLIENT DEVSERVER SAMPLES APPDIR CERT
set -u
bin="$1"
server_bin="$2"
samples="$3"
appdir="$4"
cert="$5"
. "$(dirname "$0")/program_test_lib.sh"

[ -d "$appdir/StreamingAssets" ] || { echo "no packaged files: skipped"; exit 0; }
project="$work/project"
cp -r "$samples" "$project"
mkdir -p "$project/Assets/client-code/LuaFramework"
ln -s "$project/lua" "$project/Assets/client-code/LuaFramework/Lua"
ln -s "$appdir/StreamingAssets" "$project/Assets/StreamingAssets"
printf '\nDebugger.Log("editor test: Main.lua of the authoring folder")\n' >>"$project/lua/Main.lua"
sed -i 's/"name": "bg"/"name": "bgOfTheLooseFile"/' "$project/Assets/Arts/ui/panel/p_loginPanel.prefab"

start_devserver --seconds 60
printf '{"AppConst": {"GlobalHttpAddr": "%s/api/get-server-addr", "LuaBundleMode": false},
  "Network": {"CaFile": "%s"}, "SystemInfo": {"deviceUniqueIdentifier": "editor-test-device"},
  "ResourcesSetting": {"LoaderType": 0}}\n' "$https" "$cert" >"$work/p.json"
# Generous: the test ends once the login is answered (or the client gives up at 30 s).
"$bin" --data "$work/data" --app "$project/Assets" --profile "$work/p.json" --seconds 30 \
  >"$work/client.txt" 2>&1 &
client=$!
for _ in $(seq 1 6000); do
  grep -q "in the lobby" "$work/client.txt" && grep -q "login panel opened" "$work/client.txt" &&
    break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.005
done
stop_client "$client"
grep -q "Main.lua: Main started" "$work/client.txt" || fail "Main.lua did not start"
grep -q "editor test: Main.lua of the authoring folder" "$work/client.txt" ||
  fail "Main.lua not read from the authoring folder"
grep -q "Logic/Game: login panel opened" "$work/client.txt" || fail "no login panel"
grep -q "p_loginPanel: tree Canvas/GameObject/p_loginPanel/bgOfTheLooseFile" "$work/client.txt" ||
  fail "the login panel not read from the authoring folder"
grep -q "in the lobby" "$work/client.txt" || fail "no login"
echo "editor mode over the authoring folder: ok"
