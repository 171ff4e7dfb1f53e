#!/usr/bin/env bash
# Installs the Debian packages the host builds and tests against, when any is missing.
# Quiet and quick when everything is present; runs as root on a fresh machine (sudo otherwise).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld libclang-rt-14-dev clang-format clang-tidy ccache pkg-config python3
  libluajit-5.1-dev lua-cjson-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler
  nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev libcpp-httplib-dev
  libarchive-dev zlib1g-dev libsqlite3-dev libssl-dev libstb-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmsgpack-cxx-dev
  fonts-dejavu-core
)
# The update benchmark's reference (curl + 7-Zip); the benchmark skips its reference without them,
# so a failure to install these fails nothing.
optional=(curl 7zip)

missing=()
optional_missing=()
for p in "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || optional_missing+=("$p")
done
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ ${#optional_missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#optional_missing[@]} -gt 0 ]; then
  $sudo apt-get install -y -qq --no-install-recommends "${optional_missing[@]}" >/dev/null 2>&1 ||
    echo "deps: ${optional_missing[*]} not installed (the update benchmark runs without its reference)"
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/deps-apt.log 2>&1; then
  $sudo apt-get update -qq >/dev/null 2>&1 || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/deps-apt.log 2>&1 || {
    echo "deps: apt-get failed; see /tmp/deps-apt.log" >&2
    tail -n 20 /tmp/deps-apt.log >&2
    exit 1
  }
fi
echo "deps: done"
