#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the host's own tracked .cpp/.cc files in
# a build's compile database (the dev build by default), in parallel; the headers under the
# host's folders are checked through them. Generated code (protoc's classes, the wire-rule
# passes) and third-party code are left out. Exits non-zero on any warning.
#
#   tools/check_tidy.sh [BUILD_DIR]   default: build (the dev preset; it must have been built, so
#                                     that the generated headers exist)
#   JOBS=N                            clang-tidy processes at once (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
  echo "tidy: no $db; configure and build the dev preset first" >&2
  exit 1
fi

# The tracked sources that the compile database compiles, as anchored path patterns.
mapfile -t files < <(python3 - "$db" "$root" <<'PY'
import json, os, re, subprocess, sys
db, root = sys.argv[1], sys.argv[2]
tracked = set(subprocess.check_output(
    ["git", "-C", root, "ls-files", "--", "*.cpp", "*.cc", ":!:third_party/*",
     ":!:*/third_party/*"], text=True).split())
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if os.path.relpath(path, root) in tracked and path not in seen:
        seen.add(path)
        print("^" + re.escape(path) + "$")
PY
)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no host sources in $db" >&2
  exit 1
fi

# Headers count when they lie under one of the host's folders in this checkout (not the build tree).
folders="app|assets|bench|bridge|engine|foundation|main|schema|testing|tools"
root_re=$(printf '%s' "$root" | sed 's/[].[\*^$()+?{|]/\\&/g')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "tidy: ${#files[@]} files, $jobs at once"
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet -header-filter="^$root_re/($folders)/" "${files[@]}" \
  >"$log" 2>&1 || status=$?
# Only the findings and failures (without colours), not the per-file command lines and counts.
sed 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings?( and [0-9]+ errors?)? generated\.|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy for|$)' ||
  true
if [ "$status" -ne 0 ]; then
  echo "tidy: failed (see the findings above)" >&2
  exit 1
fi
echo "tidy: ok"
