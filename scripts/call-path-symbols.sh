#!/bin/sh
# Writes cmake/call-path.symbols: every function a call runs and every data
# object it reads or writes, for the linker to lay out together (see "What
# the loader maps" in CMakeLists.txt).
#
#   sh scripts/call-path-symbols.sh [DOOR...]
#
# Runs one socket call and one stdio call on a pseudo-terminal of each door
# binary named (build/tapdek by default; name a Release build's too, whose
# inlining differs) under callgrind and under lackey's memory trace
# (valgrind), through build/call_bench, and keeps the names of the functions
# that ran and of the data they touched. Run it again when the call's
# code moves: a name that is gone costs nothing, and a function missing from
# the list is still linked, only elsewhere.
set -e
doors=""
for door in "$@"; do
  [ -x "$door" ] || { echo "call-path-symbols.sh: no program $door" >&2; exit 2; }
  doors="$doors
$(realpath "$door")"
done
cd "$(dirname "$0")/.."
[ -n "$doors" ] || doors=$(realpath build/tapdek)
bench=build/call_bench
[ -x "$bench" ] || { echo "call-path-symbols.sh: build $bench first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "call-path-symbols.sh: needs valgrind (apt-get install valgrind)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The door paths are single-quoted into each runner.
n=0
printf '%s\n' "$doors" | sed '/^$/d' >"$work/doors.txt"
while IFS= read -r door; do
  n=$((n + 1))
  cat >"$work/run$n.sh" <<EOF
#!/bin/sh
exec valgrind --tool=callgrind --demangle=no --callgrind-out-file='$work/cg$n.%p.out' '$door' "\$@" 2>/dev/null
EOF
  cat >"$work/mem$n.sh" <<EOF
#!/bin/sh
exec valgrind --tool=lackey --trace-mem=yes --log-file='$work/lk$n.%p.out' '$door' "\$@"
EOF
  chmod +x "$work/run$n.sh" "$work/mem$n.sh"
  # Under valgrind a call misses the bench's budgets; its profile is all
  # that is wanted here.
  for runner in run mem; do
    "$bench" --only=sockets 1 --spread=100 --no-strace --door="$work/$runner$n.sh" >/dev/null || :
    "$bench" --only=pty --pty-calls=1 --no-strace --door="$work/$runner$n.sh" >/dev/null || :
  done
  nm "$door" >>"$work/nm.txt"
  # The data a call reads or writes, from every address the memory trace
  # names: laid out together too, they fill fewer pages, and the writable
  # ones are each call's own memory. The trace's first instruction is the
  # program's entry.
  entry=$(readelf -h "$door" | awk '/Entry point address/ { print $4 }')
  nm -S --defined-only "$door" | awk 'NF == 4 && $3 ~ /^[bBdDrRvV]$/ { print $1, $2, $4 }' |
    LC_ALL=C sort >"$work/data$n.txt"
  for trace in "$work"/lk$n.*.out; do
    [ -f "$trace" ] || continue
    awk -v entry="$entry" '
      function hex(s,   i, v) {
        v = 0; s = tolower(s); sub(/^0x/, "", s)
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return v
      }
      NR == FNR { n++; lo[n] = hex($1); size = hex($2); hi[n] = lo[n] + (size > 0 ? size : 1); name[n] = $3; next }
      !started && /^I / { split($2, a, ","); base = hex(a[1]) - hex(entry); started = 1; next }
      started && /^ [LSM] / {
        split($2, a, ","); x = hex(a[1]) - base
        l = 1; h = n
        while (l < h) { m = int((l + h + 1) / 2); if (lo[m] <= x) l = m; else h = m - 1 }
        if (lo[l] <= x && x < hi[l] && !(name[l] in seen)) { seen[name[l]] = 1; print name[l] }
      }' "$work/data$n.txt" "$trace" >>"$work/data-names.txt"
  done
done <"$work/doors.txt"
[ "$(ls "$work"/cg*.out 2>/dev/null | wc -l)" -eq $((2 * n)) ] ||
  { echo "call-path-symbols.sh: a call did not run under callgrind" >&2; exit 1; }
[ "$(ls "$work"/lk*.out 2>/dev/null | wc -l)" -eq $((2 * n)) ] && [ -s "$work/data-names.txt" ] ||
  { echo "call-path-symbols.sh: a call did not run under valgrind's memory trace" >&2; exit 1; }

# The string functions' variants for each CPU: __NAME_MARKER..., the marker
# the first of these.
variant='_(sse2|ssse3|sse4_1|sse4_2|sse42|avx|avx2|evex|avx512)(_|$)'
{
  # callgrind names each function once per file, as fn=(id) name or
  # cfn=(id) name, and later by its id alone.
  sed -n -E 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$work"/cg*.out | grep -v -e '^0x' -e '^(below main)'
  # What callgrind does not name or does not see as the machine runs it: the
  # start ("(below main)"), every ifunc resolver (all run at the start), the
  # cache probe of each CPU maker, and the other CPUs' variants of the string
  # functions that ran (valgrind's CPU is not the host's).
  cat "$work/data-names.txt"
  printf '%s\n' _start __libc_start_main __libc_start_call_main
  # The vDSO's setup: valgrind gives a program no vDSO, so its profile never
  # runs it.
  printf '%s\n' _dl_new_object _dl_add_to_namespace_list _dl_setup_hash _dl_lookup_symbol_x \
    do_lookup_x check_match _dl_name_match_p ___pthread_mutex_lock ___pthread_mutex_unlock \
    __pthread_mutex_lock __pthread_mutex_unlock calloc __libc_calloc _dl_find_object_update
  awk '$2 == "i" || $3 ~ /^handle_(intel|amd|zhaoxin)/ { print $3 }' "$work/nm.txt"
  sed -n -E 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$work"/cg*.out |
    awk -v v="$variant" 'match($0, v) && substr($0, 1, 2) == "__" { print substr($0, 1, RSTART - 1) }' |
    sort -u >"$work/families.txt"
  awk -v v="$variant" 'NR == FNR { family[$1] = 1; next }
       $2 ~ /^[tT]$/ && match($3, v) && (substr($3, 1, RSTART - 1) in family) { print $3 }' \
    "$work/families.txt" "$work/nm.txt"
} | LC_ALL=C sort -u >"$work/names.txt"
[ -s "$work/names.txt" ] || { echo "call-path-symbols.sh: no functions found" >&2; exit 1; }

out=cmake/call-path.symbols
cat - "$work/names.txt" >"$work/list" <<EOF
# The functions a call runs and the data it touches, for the linker to lay
# out together (sorted, so that a new profile changes only the lines that
# moved).
# Written by scripts/call-path-symbols.sh; do not edit by hand.
EOF
mv "$work/list" "$out"
echo "$out: $(grep -vc "^#" "$out") names"
