#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs tests/consumer twice, as an
# out-of-tree user would: with find_package(kelp), and with pkg-config. Only the installed tree is
# visible to the consumer, so a header the install leaves out breaks the build.
# Usage: tests/consumer/check.sh BUILD_DIR CXX_COMPILER
set -euo pipefail
build=$1 cxx=$2
src=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
expected=$'   42|"q"|0xff\ncaught: boom 7'

run() {  # run NAME BINARY
  local out err status=0
  "$2" > "$tmp/$1.out" 2> "$tmp/$1.err" || status=$?
  out=$(cat "$tmp/$1.out")
  if [ "$status" -ne 0 ] || [ "$out" != "$expected" ] || ! grep -q "boom 7" "$tmp/$1.err"; then
    echo "$1 consumer: status $status" >&2
    echo "--- stdout (expected: $expected)" >&2; cat "$tmp/$1.out" >&2
    echo "--- stderr (expected the panic report)" >&2; cat "$tmp/$1.err" >&2
    exit 1
  fi
  if ! readelf -d "$2" | grep -q 'Shared library: \[libkelp\.so\.0\]'; then
    echo "$1 consumer: not linked against the soname libkelp.so.0" >&2; readelf -d "$2" >&2; exit 1
  fi
}

cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"

cmake -S "$src" -B "$tmp/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$tmp/prefix" > "$tmp/configure.log"
cmake --build "$tmp/cmake" > "$tmp/build.log" || { cat "$tmp/build.log" >&2; exit 1; }
run find_package "$tmp/cmake/consumer"

pc=$(dirname "$(find "$tmp/prefix" -name kelp.pc)")
export PKG_CONFIG_PATH=$pc
# shellcheck disable=SC2046  # the flags are meant to split
"$cxx" $(pkg-config --cflags kelp) "$src/main.cpp" -o "$tmp/pc-consumer" $(pkg-config --libs kelp) \
  -Wl,-rpath,"$(pkg-config --variable=libdir kelp)"
run pkg-config "$tmp/pc-consumer"
echo "find_package and pkg-config consumers of the installed tree built and ran"
