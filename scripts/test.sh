#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test, runs clang-tidy
# over the dev build, then the same tests under ASan+UBSan, then the tests of the folders that run
# threads under TSan.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)

scripts/deps.sh

echo "== format (clang-format, .clang-format)"
JOBS=$jobs tools/check_format.sh

echo "== dev build"
cmake --preset dev -DHOST_WERROR=ON >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" --label-exclude bench

echo "== tidy (clang-tidy, .clang-tidy, over the dev build)"
JOBS=$jobs tools/check_tidy.sh build

echo "== asan build"
cmake --preset asan -DHOST_WERROR=ON >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan -j "$jobs"

echo "== tsan build (the folders that run threads)"
cmake --preset tsan -DHOST_WERROR=ON >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/tsan.supp" ctest --preset tsan -j "$jobs"

echo "== benchmarks (smoke run)"
ctest --preset dev -j 1 --label-regex bench
echo "== all tests passed"
