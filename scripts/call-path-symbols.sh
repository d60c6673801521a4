#!/bin/sh
# Writes cmake/call-path.symbols: every function a call runs, for the linker
# to lay out together (see "What the loader maps" in CMakeLists.txt).
#
#   sh scripts/call-path-symbols.sh [DOOR...]
#
# Runs one socket call and one stdio call on a pseudo-terminal of each door
# binary named (build/tapdek by default; name a Release build's too, whose
# inlining differs) under callgrind, through build/call_bench, and keeps the
# names of the functions that ran. Run it again when the call's code moves:
# a name that is gone costs nothing, and a function missing from the list is
# still linked, only elsewhere.
set -e
cd "$(dirname "$0")/.."
bench=build/call_bench
[ -x "$bench" ] || { echo "call-path-symbols.sh: build $bench first" >&2; exit 2; }
[ $# -gt 0 ] || set -- build/tapdek
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for door in "$@"; do
  door=$(realpath "$door")
  n=$(ls "$work" | wc -l)
  cat >"$work/run$n.sh" <<EOF
#!/bin/sh
exec valgrind --tool=callgrind --demangle=no --callgrind-out-file=$work/cg$n.%p.out "$door" "\$@" 2>/dev/null
EOF
  chmod +x "$work/run$n.sh"
  # Under valgrind a call misses the bench's budgets; its profile is all
  # that is wanted here.
  "$bench" --only=sockets 1 --spread=100 --door="$work/run$n.sh" >/dev/null || :
  "$bench" --only=pty --pty-calls=1 --spread=100 --door="$work/run$n.sh" >/dev/null || :
  nm "$door" >>"$work/nm.txt"
done

[ "$(ls "$work"/cg*.out 2>/dev/null | wc -l)" -eq $((2 * $#)) ] ||
  { echo "call-path-symbols.sh: a call did not run under callgrind" >&2; exit 1; }
out=cmake/call-path.symbols
cat >"$out" <<EOF
# The functions a call runs, for the linker to lay out together (sorted, so
# that a new profile changes only the lines that moved).
# Written by scripts/call-path-symbols.sh; do not edit by hand.
EOF
{
  # callgrind names each function once per file, as fn=(id) name or
  # cfn=(id) name, and later by its id alone.
  sed -n -E 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$work"/cg*.out | grep -v -e '^0x' -e '^(below main)'
  # What callgrind does not name or does not see as the machine runs it: the
  # start ("(below main)"), every ifunc resolver (all run at the start), the
  # cache probe of each CPU maker, and the other CPUs' variants of the string
  # functions that ran (valgrind's CPU is not the host's).
  printf '%s\n' _start __libc_start_main __libc_start_call_main handle_intel handle_amd handle_zhaoxin
  awk '$2 == "i" { print $3 }' "$work/nm.txt" | sort -u
  sed -n -E 's/^c?fn=\([0-9]+\) (__[a-z0-9]+)_(sse2|ssse3|sse4_1|sse4_2|avx|avx2|evex|avx512).*$/\1/p' "$work"/cg*.out |
    sort -u >"$work/families.txt"
  awk 'NR == FNR { family[$1] = 1; next }
       $2 ~ /^[tT]$/ && $3 ~ /_(sse2|ssse3|sse4_1|sse4_2|avx|avx2|evex|avx512)/ {
         name = $3; sub(/_(sse2|ssse3|sse4_1|sse4_2|avx|avx2|evex|avx512).*$/, "", name)
         if (name in family) print $3
       }' "$work/families.txt" "$work/nm.txt" | sort -u
} | LC_ALL=C sort -u >>"$out"
echo "$out: $(grep -vc '^#' "$out") functions"
