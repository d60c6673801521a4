#!/bin/sh
# Makes the Debian package from a build folder into a scratch folder and
# checks its name, its contents and that its dependencies were read from the
# binaries.
#   check_package.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -G DEB -B "$tmp" --config CPackConfig.cmake >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb=$tmp/tapdek_${version}_${arch}.deb
[ -f "$deb" ] || { echo "no $(basename "$deb") in:"; ls "$tmp"; exit 1; }

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$tmp/contents"
status=0
for path in \
  /usr/bin/tapdek /usr/bin/tapdek-node /usr/bin/tapdek-tryit /usr/bin/tapdek-rip2png \
  /usr/share/man/man1/tapdek.1.gz /usr/share/man/man1/tapdek-node.1.gz \
  /usr/share/man/man1/tapdek-tryit.1.gz /usr/share/man/man1/tapdek-rip2png.1.gz \
  /usr/share/doc/tapdek/README.md /usr/share/doc/tapdek/docs/keyboard.png \
  /usr/share/doc/tapdek/copyright /usr/share/doc/tapdek/changelog.gz \
  /usr/share/lintian/overrides/tapdek \
  /usr/share/doc/tapdek/examples/setup/TAPDEK.CFG \
  /usr/share/doc/tapdek/examples/setup/NODES.CNF; do
  grep -qx "$path" "$tmp/contents" || { echo "missing from the package: $path"; status=1; }
done
# The kit is for building doors, not for running them.
if grep -q '^/usr/include/\|\.a$' "$tmp/contents"; then
  echo "the package holds the kit's headers or libraries:"
  grep '^/usr/include/\|\.a$' "$tmp/contents" | head
  status=1
fi

[ "$(dpkg-deb -f "$deb" Package)" = tapdek ] || { echo "package name is not tapdek"; status=1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "package version is not $version"; status=1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case $depends in
  *libc6*) ;;
  *) echo "the dependencies were not read from the binaries"; status=1 ;;
esac
[ $status -eq 0 ] && echo "$(basename "$deb"): contents and dependencies as they should be"
exit $status
