#!/usr/bin/env bash
# Checks that the tracked C and C++ sources are formatted as .clang-format says; prints the files
# that are not and exits non-zero when there is any. Generated and third-party code is left out.
#
#   tools/check_format.sh          check every tracked source
#   tools/check_format.sh FILE...  check only these files
#   CLANG_FORMAT=clang-format-14   the formatter to run (default: clang-format)
#   JOBS=N                         formatters run at once (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Generated code (protoc's classes, the wire-rule passes) lives in the build tree, never in
  # git; schema/gen/wire_rules_gen.cc is the hand-written generator and is checked like the rest.
  # Third-party code is not ours to format.
  mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' \
    ':!:third_party/*' ':!:*/third_party/*')
fi
[ ${#files[@]} -eq 0 ] && exit 0

jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
# One formatter per file, in parallel; each prints its file's name when it would change it.
mapfile -t failing < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 1 sh -c \
  '[ ! -f "$1" ] || "$0" --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' "$formatter" | sort)
if [ ${#failing[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${failing[@]}" >&2
  echo "format: ${#failing[@]} of ${#files[@]} files differ; run $formatter -i on them" >&2
  exit 1
fi
echo "format: ${#files[@]} files ok"
