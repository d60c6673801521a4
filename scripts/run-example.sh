#!/bin/sh
# Builds the door and runs it on the bundled example setup, in local mode.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
sh "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target tapdek
cd "$root/examples/setup" && exec "$root/build/tapdek" "${@:-0}"
