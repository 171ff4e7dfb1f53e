#!/usr/bin/env bash
# Installs what is missing, builds the host and runs it for a few seconds, printing what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc 2>/dev/null || echo 4)" --target pokerclient >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
echo "== pokerclient --data $data --seconds ${DEMO_SECONDS:-3}"
build/bin/pokerclient --data "$data" --seconds "${DEMO_SECONDS:-3}" "$@"
