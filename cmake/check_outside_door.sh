#!/bin/sh
# Installs the kit (and its testing component) from a build folder into a
# scratch prefix and checks what a door author gets there: the installed
# headers are exactly the listed ones and each compiles alone; a door
# outside the tree builds against it with its CMake package and with
# pkg-config and runs; the door of docs/kit.md, taken from the guide's own
# text, builds both ways, its test passes, and it runs a call started with
# --dropfile.
#   check_outside_door.sh BUILD_DIR SOURCE_DIR [EXTRA_FLAGS]
set -eu
build=$1
src=$2
flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cxx=${CXX:-c++}

cmake --install "$build" --prefix "$prefix" --component kit >/dev/null
cmake --install "$build" --prefix "$prefix" --component kit_testing >/dev/null

echo "installed headers:"
(cd "$prefix/include/tapdek" && find . -type f | sed 's|^\./||' | sort) >"$tmp/installed"
awk '{ print $2 }' "$build/tapdek-kit-headers.txt" | sort >"$tmp/listed"
if ! cmp -s "$tmp/installed" "$tmp/listed"; then
  echo "include/tapdek/ differs from the list (< installed, > listed):"
  diff "$tmp/installed" "$tmp/listed" || true
  exit 1
fi
if [ -n "$(find "$prefix/include" -mindepth 1 -maxdepth 1 ! -name tapdek)" ]; then
  echo "include/ holds more than tapdek/:"; ls "$prefix/include"; exit 1
fi
while read -r header; do
  printf '#include "%s"\n' "$header" |
    $cxx -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$prefix/include" -I"$prefix/include/tapdek" -x c++ - ||
    { echo "$header does not compile alone from the installed tree"; exit 1; }
done <"$tmp/listed"
echo "$(wc -l <"$tmp/listed") headers, as listed, each compiling alone"

echo "find_package(tapdek_kit):"
cmake -S "$src/tests/outside_door" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/cmake-build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }

echo "pkg-config tapdek-kit:"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
$cxx $flags "$src/tests/outside_door/outside_door.cpp" $(pkg-config --cflags --libs tapdek-kit) -o "$tmp/pc_door"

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

# The guide's files: each code block whose first line is a comment naming a
# file ("// mydoor.cpp: ...", "# CMakeLists.txt") is that file.
guide=$tmp/guide
mkdir "$guide"
awk -v dir="$guide" '
  /^```/ { if (inside) { inside = 0; out = "" } else { inside = 1; first = 1 } next }
  inside && first {
    first = 0
    if (match($0, /^(\/\/|#) [A-Za-z0-9_]+\.(cpp|h|txt)/)) {
      name = substr($0, RSTART, RLENGTH); sub(/^(\/\/|#) /, "", name); out = dir "/" name
    }
  }
  inside && out != "" { print > out }
' "$src/docs/kit.md"
echo "the guide's door: $(cd "$guide" && ls | tr '\n' ' ')"
for file in CMakeLists.txt mydoor.cpp mydoor_test.cpp; do
  [ -f "$guide/$file" ] || { echo "docs/kit.md shows no $file"; exit 1; }
done
cmake -S "$guide" -B "$tmp/guide-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; exit 1; }
cmake --build "$tmp/guide-build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }
(cd "$tmp/guide-build" && ctest --output-on-failure) >"$tmp/test.log" 2>&1 || { cat "$tmp/test.log"; exit 1; }
echo "with CMake: built, and its test passes"
bodies=$(ls "$guide"/*.cpp | grep -v -e '_test\.cpp$' -e '/main\.cpp$')
# shellcheck disable=SC2046,SC2086
$cxx $flags "$guide/main.cpp" $bodies $(pkg-config --cflags --libs tapdek-kit) -o "$tmp/guide_door"
# shellcheck disable=SC2046,SC2086
$cxx $flags "$guide/mydoor_test.cpp" $bodies $(pkg-config --cflags --libs tapdek-kit-testing gtest_main) \
  -o "$tmp/guide_test"
"$tmp/guide_test" >"$tmp/test.log" 2>&1 || { cat "$tmp/test.log"; exit 1; }
echo "with pkg-config: built, and its test passes"

# The guide's door as a BBS starts it: --dropfile names a DORINFO1.DEF,
# which holds the names TAPDEK.CFG would (there is none), and the caller on
# standard input and output types a name once the prompt waits, then a key
# at the pause.
mkdir "$tmp/call"
cp "$src/examples/setup/DORINFO1.DEF" "$tmp/call/"
(sleep 1; printf 'Ann\r'; sleep 1; printf ' ') |
  (cd "$tmp/call" && TAPDEK_CONSOLE=none TAPDEK_LOG=none "$tmp/guide_door" 1 --dropfile=DORINFO1.DEF --line=stdio \
    >"$tmp/call/sent" 2>"$tmp/call/stderr") && rc=0 || rc=$?
[ "$rc" -eq 0 ] || { echo "the guide's door exited $rc:"; cat "$tmp/call/stderr"; exit 1; }
grep -q 'Hello, Ann\.' "$tmp/call/sent" || { echo "the guide's door did not greet the caller"; exit 1; }
echo "run with --dropfile and --line=stdio: it greets the caller and ends"
