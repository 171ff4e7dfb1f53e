#!/usr/bin/env bash
# Installs what is missing, builds the host and the packed sample content, and runs the host for
# a few seconds, printing what it does: the six start-up steps, the configuration documents and
# sheets found in start-up step 1, "Main.lua" (loaded from the
# content packages in bundle mode), "Game.OnInitOK", the frame loop, and the quit that releases
# the services in order.
#
#   DEMO_SECONDS=N   run N seconds (default 3)
#   DEMO_MODE=search run the plain sample scripts from the search path instead of the packages
# Further arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 4)" --target pokerclient pack_samples \
  schema_content sample_config >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/DataPC"
if [ "${DEMO_MODE:-bundle}" = search ]; then
  # The Lua host reads the scripts from the local package folder's "lua/" in search-path mode.
  cp -r samples/lua "$data/DataPC/lua"
  cp -r build/appdir/StreamingAssets/conf "$data/DataPC/conf"
  printf '{"AppConst": {"LuaBundleMode": false}}\n' >"$data/profile.json"
else
  # The packaged content (the packed packages in "AssetBundle", the protocol's descriptor set in
  # "conf/pb", the configuration group files in "conf") where the host reads it, the local package folder; the first-install copy of the
  # update flow will put it there.
  cp -r build/appdir/StreamingAssets/. "$data/DataPC/"
  printf '{}\n' >"$data/profile.json"
fi
echo "== pokerclient --data $data --profile $data/profile.json --seconds ${DEMO_SECONDS:-3}"
build/bin/pokerclient --data "$data" --profile "$data/profile.json" --seconds "${DEMO_SECONDS:-3}" "$@"
