#!/usr/bin/env bash
# Installs what is missing, builds the host and runs it for a few seconds over the sample scripts
# (search-path mode), printing what it does: the six start-up steps, "Main.lua", "Game.OnInitOK",
# the frame loop, and the quit that releases the services in order.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 4)" --target pokerclient >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The Lua host reads the scripts from the local package folder's "lua/" in search-path mode.
mkdir -p "$data/DataPC"
cp -r samples/lua "$data/DataPC/lua"
printf '{"AppConst": {"LuaBundleMode": false}}\n' >"$data/profile.json"
echo "== pokerclient --data $data --profile $data/profile.json --seconds ${DEMO_SECONDS:-3}"
build/bin/pokerclient --data "$data" --profile "$data/profile.json" --seconds "${DEMO_SECONDS:-3}" "$@"
