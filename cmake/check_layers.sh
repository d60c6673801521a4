#!/bin/sh
# Checks the build's rules on the tree and on what a build made:
#   check_layers.sh SOURCE_DIR BUILD_DIR/layers.manifest
# (the manifest is written by tapdek_layer_manifest, cmake/TapdekLayer.cmake).
# - No CMake file globs its sources; only platform/posix/process.cpp starts a
#   program, and only platform/ forks (its tests, to keep signal state apart).
# - No include climbs out of its folder ("../"): a layer reaches another
#   only through the include roots its links give it.
# - Every *_test.cpp is built into some test program (with the tests on).
# - No layer's undefined symbols name what only a layer it does not link
#   defines, and no test or fuzz program holds such a symbol.
# - Every layer a test or fuzz program links is one its own code uses.
set -u
src=$1
manifest=$2
status=0

sources() {
  find "$src" \( -path "$src/build*" -o -path "$src/.git" \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print
}

globs=$(find "$src" \( -path "$src/build*" -o -path "$src/.git" \) -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print |
  xargs grep -ln 'file[[:space:]]*([[:space:]]*GLOB')
if [ -n "$globs" ]; then
  echo "sources are globbed (list them instead) in:" $globs
  status=1
fi

# Programs are started through platform/posix/process.h alone.
starts=$(sources | grep -v "^$src/platform/posix/process\.cpp$" |
  xargs -r grep -HnE '(^|[^A-Za-z0-9_])(exec(l|lp|le|v|vp|vpe|ve)|fexecve|posix_spawnp?|system|popen)[[:space:]]*\(')
forks=$(sources | grep -v "^$src/platform/" |
  xargs -r grep -HnE '(^|[^A-Za-z0-9_])v?fork[[:space:]]*\(')
if [ -n "$starts$forks" ]; then
  echo "processes started outside platform/posix/process.cpp (use platform/posix/process.h):"
  printf '%s\n' "$starts" "$forks" | grep .
  status=1
fi

climbs=$(sources | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\.')
if [ -n "$climbs" ]; then
  echo "includes that climb out of their folder (root them at the project):"
  echo "$climbs"
  status=1
fi

if [ ! -s "$manifest" ]; then
  echo "no layer manifest at $manifest"
  exit 1
fi

if grep -qx 'tests ON' "$manifest"; then
  unlisted=$(sources | grep '_test\.cpp$' | while read -r f; do
    grep -qxF "source $(realpath "$f")" "$manifest" || echo "$f"
  done)
  if [ -n "$unlisted" ]; then
    echo "tests in no test program (name them in a CMakeLists.txt):"
    echo "$unlisted"
    status=1
  fi
fi

# What a library defines outright (not the weak copies of inline and
# template code that any user may hold too), and what code leaves undefined.
own_symbols() {
  nm --defined-only --extern-only "$@" 2>/dev/null |
    awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u
}
undefined_symbols() {
  nm --undefined-only "$@" 2>/dev/null | awk 'NF >= 2 && $(NF-1) == "U" { print $NF }' | sort -u
}
# The forbidden archives' own symbols into $tmp/forbidden ("-": none).
forbidden_symbols() {
  if [ "$1" = - ]; then
    : >"$tmp/forbidden"
  else
    # shellcheck disable=SC2046
    own_symbols $(echo "$1" | tr ',' ' ') >"$tmp/forbidden"
  fi
}
report() {
  if [ -n "$2" ]; then
    echo "$1"
    echo "$2" | c++filt | head -20
    status=1
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while read -r kind name file rest; do
  case $kind in
    layer)
      [ -f "$file" ] || continue  # not built here (the fuzz build makes only its own)
      forbidden_symbols "$rest"
      undefined_symbols "$file" >"$tmp/undefined"
      report "$name calls or reads what only a layer it does not link defines:" \
        "$(comm -12 "$tmp/forbidden" "$tmp/undefined")"
      ;;
    binary)
      if [ ! -f "$file" ]; then
        echo "$name is not built: build it before the check"
        status=1
        continue
      fi
      # shellcheck disable=SC2086
      set -- $rest
      objects=$(echo "$1" | tr ',' ' ')
      forbidden_symbols "$3"
      nm "$file" | awk '{ print $NF }' | sort -u >"$tmp/binary"
      report "$name holds symbols of a layer it does not link:" \
        "$(comm -12 "$tmp/forbidden" "$tmp/binary")"
      # shellcheck disable=SC2086
      undefined_symbols $objects >"$tmp/uses"
      for pair in $(echo "$2" | tr ',' ' '); do
        [ "$pair" = - ] && continue
        own_symbols "${pair#*=}" >"$tmp/layer"
        if [ -z "$(comm -12 "$tmp/layer" "$tmp/uses")" ]; then
          echo "$name links ${pair%%=*} but its own code uses nothing of it"
          status=1
        fi
      done
      ;;
  esac
done <"$manifest"
[ $status -eq 0 ] && echo "layers: the tree, the layers and the test programs keep to them"
exit $status
