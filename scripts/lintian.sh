#!/bin/sh
# Makes the Debian package from a build folder (build/ when not given) and
# runs lintian on it: any error or warning fails, as does a tag the package's
# overrides no longer need. Installs lintian when it is missing.
#   sh scripts/lintian.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
sh scripts/install-deps.sh lintian
[ -f "$build/CPackConfig.cmake" ] || { echo "lintian.sh: $build is not a configured build folder" >&2; exit 1; }
cmake --build "$build" >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp" --config CPackConfig.cmake >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/tapdek_*.deb)
echo "lintian $(basename "$deb") (Maintainer: $(dpkg-deb -f "$deb" Maintainer))"
status=0
lintian --fail-on error,warning "$deb" | tee "$tmp/lintian.log" || status=$?
if grep -q '^[EW]: tapdek: bogus-mail-host' "$tmp/lintian.log"; then
  echo "lintian.sh: give the package a maintainer: cmake -B $build -DTAPDEK_PACKAGE_MAINTAINER=\"Name <address>\"" >&2
fi
[ $status -eq 0 ] && echo "lintian: no errors or warnings"
exit $status
