#!/bin/sh
# Checks the build's rules on the tree and on the built test binaries:
#   check_layers.sh SOURCE_DIR [TEST_BINARY=LIBRARY.a[,LIBRARY.a...]]...
# No CMake file globs its sources, and no test binary holds a symbol that
# only a library above its layer defines.
set -u
src=$1
shift
status=0

globs=$(find "$src" -path "$src/build*" -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print |
  xargs grep -ln 'file[[:space:]]*([[:space:]]*GLOB')
if [ -n "$globs" ]; then
  echo "sources are globbed (list them instead) in:" $globs
  status=1
fi

# A library's own symbols: functions and data it defines outright (not the
# weak copies of inline and template code that any user may hold too).
own_symbols() {
  nm --defined-only --extern-only "$@" 2>/dev/null |
    awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for pair in "$@"; do
  binary=${pair%%=*}
  libs=$(echo "${pair#*=}" | tr ',' ' ')
  # shellcheck disable=SC2086
  own_symbols $libs >"$tmp/above"
  if [ ! -s "$tmp/above" ]; then
    echo "no symbols read from $libs"
    status=1
    continue
  fi
  nm "$binary" | awk '{ print $NF }' | sort -u >"$tmp/binary"
  reached=$(comm -12 "$tmp/above" "$tmp/binary")
  if [ -n "$reached" ]; then
    echo "$(basename "$binary") holds symbols of a layer above it:"
    echo "$reached" | c++filt | head -20
    status=1
  fi
done
[ $status -eq 0 ] && echo "layers: the tree and the test binaries keep to them"
exit $status
