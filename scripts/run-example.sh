#!/bin/sh
# With no argument: builds, starts the try-it BBS on a free loopback port and
# calls it once as a RIPscrip terminal would, then shows what that caller got:
# a picture of the caller's screen and a short summary.
# With a node number (0 for local mode, 1 to 4 for the example nodes): runs
# the door on the bundled example setup. Nodes 1 to 3 have drop files that
# name COM1: unless TAPDEK_COM1 or TAPDEK_LINE says otherwise, COM1 is this
# terminal (stdio), never the machine's serial port.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
sh "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target tapdek
  case "$1" in
    1 | 2 | 3)
      if [ -z "${TAPDEK_COM1:-}" ] && [ -z "${TAPDEK_LINE:-}" ]; then
        export TAPDEK_COM1=stdio
        echo "run-example: node $1's drop file names COM1; COM1 is this terminal (TAPDEK_COM1=stdio), which plays the caller"
      fi
      ;;
  esac
  # The call log goes to the build folder, not into the example setup.
  cd "$root/examples/setup" && TAPDEK_LOG="${TAPDEK_LOG:-$build/TAPDEK.LOG}" exec "$build/tapdek" "$@"
fi
cmake --build "$build" --target tapdek tapdek-tryit rip-caller

out="$build/example-call"
mkdir -p "$out"
log="$out/tryit.log"
: >"$log"
"$build/tapdek-tryit" 0 --door "$build/tapdek" >"$log" 2>&1 &
bbs=$!
trap 'kill "$bbs" 2>/dev/null || true; wait "$bbs" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

# The try-it BBS names the port it picked on its first line.
port=""
tries=0
while [ -z "$port" ]; do
  port="$(sed -n 's/^tapdek-tryit: listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$log")"
  [ -n "$port" ] && break
  if ! kill -0 "$bbs" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "run-example: the try-it BBS did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
echo "run-example: the try-it BBS listens on 127.0.0.1:$port; calling it as a RIPscrip terminal"
"$build/rip-caller" "$port" "$out/caller-screen.png"
