#!/bin/sh
# Builds everything and runs every test. TAPDEK_SANITIZE=1 builds the tests
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
dir=build
san=OFF
if [ "${TAPDEK_SANITIZE:-0}" = 1 ]; then dir=build-sanitize; san=ON; fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPDEK_WERROR=ON -DTAPDEK_TESTS=ON -DTAPDEK_SANITIZE=$san >/dev/null
cmake --build "$dir"
cd "$dir" && ctest --output-on-failure -j "$(nproc)"
