#!/bin/sh
# Builds the libFuzzer targets (fuzz/NAME_fuzz.cpp) with clang in build-fuzz/
# and runs them all at once for SECONDS each (default 60), the cores shared
# out among them. Exits non-zero when any target reports a crash, a leak,
# undefined behaviour, a timeout or running out of memory.
#
# Each target's corpus is fuzz/corpus/NAME/: the seeds (seed-*) and the
# inputs that found faults (fault-*) stay; the inputs a run found that reach
# new code are merged in, and the merge keeps the rest of the corpus minimal.
#
# TAPDEK_FUZZ_TARGETS="NAME ..." runs only those targets. TAPDEK_FUZZ_JOBS
# sets the processes instead of a share of the cores: N for every target, or
# "NAME=N ..." for the slow ones (the others get one each).
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
# (libFuzzer takes 0 seconds as no limit.)
case $seconds in
  '' | *[!0-9]* | 0) echo "usage: $0 [SECONDS]  (a whole number of seconds, at least 1)" >&2; exit 2 ;;
esac

sh scripts/install-deps.sh
# clang and its runtime: libFuzzer and the sanitizers' libraries.
pkgs="clang libclang-rt-dev"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

build=build-fuzz
cmake -S . -B $build -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPDEK_FUZZ=ON -DTAPDEK_TESTS=OFF >/dev/null
cmake --build $build --target tapdek_fuzzers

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
  mkdir -p "$run/new" fuzz/corpus/$name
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
    # The inputs that found it join the corpus: every later run starts with them.
    for art in "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-*; do
      [ -s "$art" ] && cp "$art" "fuzz/corpus/$name/fault-$(basename "$art")"
    done
    continue
  fi
  # Only what reaches new code is kept, in the smallest inputs that do;
  # edges alone decide (not how often each runs), so the corpus stays small.
  keep=$run/keep
  mkdir -p "$keep"
  for f in fuzz/corpus/$name/*; do
    case $(basename "$f") in seed-* | fault-*) cp "$f" "$keep/" ;; esac
  done
  if $build/fuzz/${name}_fuzz -merge=1 -use_counters=0 "$keep" fuzz/corpus/$name "$run/new" >"$run/merge.log" 2>&1; then
    find fuzz/corpus/$name -type f ! -name 'seed-*' ! -name 'fault-*' -delete
    find "$keep" -type f ! -name 'seed-*' ! -name 'fault-*' -exec cp {} fuzz/corpus/$name/ \;
  else
    failed="$failed $name"
    echo "fuzz: $name: the corpus merge failed; log $run/merge.log" >&2
    continue
  fi
  echo "fuzz: $name: ${execs:-0} runs, no report; corpus $(ls fuzz/corpus/$name | wc -l) inputs"
done

if [ -n "$failed" ]; then
  echo "fuzz: reports from:$failed" >&2
  exit 1
fi
echo "fuzz: $count targets, $seconds s each, no report"
