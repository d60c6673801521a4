#!/bin/sh
# Builds the libFuzzer targets (fuzz/NAME_fuzz.cpp) with clang in build-fuzz/
# and runs them all at once for SECONDS each (default 60), the cores shared
# out among them. Exits non-zero when any target reports a crash, a leak,
# undefined behaviour, a timeout or running out of memory.
#
# Each target's corpus is fuzz/corpus/NAME/: the seeds (seed-*), the inputs
# that found faults (fault-*) and what earlier runs found. A run reads it and
# leaves it as it was: the inputs it found that reach new code are merged,
# with the corpus, into build-fuzz/run/NAME/corpus, and the inputs that
# found a fault stay in build-fuzz/run/NAME/. With --keep, the merged corpus
# replaces fuzz/corpus/NAME (seeds and faults stay) and a fault's input joins
# it as fault-*, so every later run starts with it.
#
# TAPDEK_FUZZ_TARGETS="NAME ..." runs only those targets. TAPDEK_FUZZ_JOBS
# sets the processes instead of a share of the cores: N for every target, or
# "NAME=N ..." for the slow ones (the others get one each).
set -e
cd "$(dirname "$0")/.."
keep=false
if [ "${1:-}" = --keep ]; then
  keep=true
  shift
fi
seconds=${1:-60}
# (libFuzzer takes 0 seconds as no limit.)
case $seconds in
  '' | *[!0-9]* | 0) echo "usage: $0 [--keep] [SECONDS]  (a whole number of seconds, at least 1)" >&2; exit 2 ;;
esac

# clang and its runtime: libFuzzer and the sanitizers' libraries.
sh scripts/install-deps.sh clang libclang-rt-dev

build=build-fuzz
cmake -S . -B $build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPDEK_FUZZ=ON -DTAPDEK_TESTS=OFF >/dev/null
cmake --build $build --target tapdek_fuzzers
# Each target links only the layers it reads with.
sh cmake/check_layers.sh . $build/layers.manifest

names=""
for bin in $build/fuzz/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  if [ -n "${TAPDEK_FUZZ_TARGETS:-}" ]; then
    case " $TAPDEK_FUZZ_TARGETS " in *" $name "*) ;; *) continue ;; esac
  fi
  names="$names $name"
done
count=$(echo $names | wc -w)
[ "$count" -gt 0 ] || { echo "fuzz: no targets" >&2; exit 2; }
cores=$(nproc)

# Every target at once, each in fork mode on its share of the cores (the
# first ones take what does not divide evenly). Fork mode forgives timeouts
# and running out of memory unless told otherwise.
i=0
pids=""
for name in $names; do
  case ${TAPDEK_FUZZ_JOBS:-} in
    '') jobs=$((cores / count + (i < cores % count ? 1 : 0))) ;;
    *=*) jobs=$(echo " $TAPDEK_FUZZ_JOBS " | sed -n "s/.* $name=\([0-9]*\) .*/\1/p") ;;
    *) jobs=$TAPDEK_FUZZ_JOBS ;;
  esac
  [ -n "$jobs" ] || jobs=1
  [ "$jobs" -ge 1 ] || jobs=1
  i=$((i + 1))
  run=$build/run/$name
  rm -rf "$run"
  mkdir -p "$run/new"
  dict=""
  [ -f fuzz/$name.dict ] && dict="-dict=fuzz/$name.dict"
  $build/fuzz/${name}_fuzz -fork=$jobs -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time=$seconds -timeout=10 -rss_limit_mb=2048 -max_len=4096 $dict \
    -artifact_prefix=$run/ "$run/new" fuzz/corpus/$name >"$run/log" 2>&1 &
  pids="$pids $!"
done

failed=""
set -- $pids
for name in $names; do
  pid=$1
  shift
  run=$build/run/$name
  status=0
  wait "$pid" || status=$?
  # The fork mode's own lines ("#N: cov: ..."), not its jobs' ones.
  execs=$(grep -o '^#[0-9]*:' "$run/log" | tail -n 1 | tr -d '#:')
  if [ "$status" -ne 0 ]; then
    failed="$failed $name"
    echo "fuzz: $name: REPORT (exit $status) after ${execs:-0} runs; log $run/log" >&2
    grep -E '^(==[0-9]+== ?ERROR|SUMMARY|.*FUZZ_CHECK|.*runtime error|.*Test unit written)' "$run/log" | head -n 20 >&2 || true
    if $keep; then
      for art in "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-*; do
        [ -s "$art" ] && cp "$art" "fuzz/corpus/$name/fault-$(basename "$art")"
      done
    fi
    continue
  fi
  # Only what reaches new code is kept, in the smallest inputs that do;
  # edges alone decide (not how often each runs), so the corpus stays small.
  merged=$run/corpus
  mkdir -p "$merged"
  for f in fuzz/corpus/$name/*; do
    case $(basename "$f") in seed-* | fault-*) cp "$f" "$merged/" ;; esac
  done
  if ! $build/fuzz/${name}_fuzz -merge=1 -use_counters=0 "$merged" fuzz/corpus/$name "$run/new" >"$run/merge.log" 2>&1; then
    failed="$failed $name"
    echo "fuzz: $name: the corpus merge failed; log $run/merge.log" >&2
    continue
  fi
  if $keep; then
    find fuzz/corpus/$name -type f ! -name 'seed-*' ! -name 'fault-*' -delete
    find "$merged" -type f ! -name 'seed-*' ! -name 'fault-*' -exec cp {} fuzz/corpus/$name/ \;
  fi
  echo "fuzz: $name: ${execs:-0} runs, no report; merged corpus $(ls "$merged" | wc -l) inputs"
done

if [ -n "$failed" ]; then
  echo "fuzz: reports from:$failed" >&2
  $keep || echo "fuzz: the inputs are in $build/run/NAME/; --keep adds them to the corpus" >&2
  exit 1
fi
$keep || echo "fuzz: merged corpora in $build/run/NAME/corpus; fuzz/corpus left as it was (--keep replaces it)"
echo "fuzz: no report from any of the $count targets in $seconds s each"
