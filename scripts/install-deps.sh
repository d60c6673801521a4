#!/bin/sh
# Installs the Debian packages the build, the tests and the package need,
# when missing: as root directly, else through sudo; without sudo it names
# the packages to install as root. Arguments name more packages (the fuzz
# targets' compiler, for one). lld lays the door's call path out together
# (see CMakeLists.txt); without it the door links in plain link order.
set -e
pkgs="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libvterm-dev libtelnet-dev zlib1g-dev libpng-dev fonts-pc hershey-fonts-data dpkg-dev file lld $*"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # The script that called this one, to be run again; this one when run alone.
    again="sh scripts/install-deps.sh"
    caller=$(tr '\0' ' ' </proc/$PPID/cmdline 2>/dev/null || true)
    case $caller in *scripts/*) again=${caller% } ;; esac
    echo "install-deps.sh: these Debian packages are missing:$missing" >&2
    echo "Install them as root (the command asks nothing), then run $again again:" >&2
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "install-deps.sh: installing$missing" >&2
$SUDO apt-get update -qq
# Non-interactive: no package may stop the install with a question.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
