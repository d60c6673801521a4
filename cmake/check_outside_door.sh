#!/bin/sh
# Installs the kit from a build folder into a scratch prefix and builds a
# door outside the tree against it, once with its CMake package and once
# with pkg-config; each door must run.
#   check_outside_door.sh BUILD_DIR DOOR_SOURCE_DIR [EXTRA_FLAGS]
set -eu
build=$1
door_src=$2
flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" --component kit >/dev/null
test -f "$prefix/include/tapdek/tapdek_kit.h"

echo "find_package(tapdek_kit):"
cmake -S "$door_src" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/cmake-build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }

echo "pkg-config tapdek-kit:"
pc_flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs tapdek-kit)
# shellcheck disable=SC2086
${CXX:-c++} $flags "$door_src/outside_door.cpp" $pc_flags -o "$tmp/pc_door"

# Local mode in an empty folder, with no sysop terminal: the kit starts and
# ends the door.
mkdir "$tmp/run"
for door in "$tmp/cmake-build/outside_door" "$tmp/pc_door"; do
  out=$(cd "$tmp/run" && TAPDEK_CONSOLE=none "$door" 0 </dev/null 2>&1) && rc=0 || rc=$?
  echo "$out"
  case $out in
    *"outside door on kit"*) ;;
    *) echo "$door did not run"; exit 1 ;;
  esac
  [ "$rc" -eq 0 ] || { echo "$door exited $rc"; exit 1; }
done
echo "the outside door builds and runs with both"
