#!/usr/bin/env bash
# Builds the harnesses with clang into build-fuzz/ and runs each for SECONDS (default 30), two at a
# time, starting from the seeds in fuzz/corpus/NAME. New inputs go to build-fuzz/corpus/NAME, so the
# tree is left alone; a failing input is saved as build-fuzz/artifacts/NAME-crash-... and the run
# fails with the harness's report.
# Usage: fuzz/run.sh [SECONDS] [NAME...]   (NAME as in fuzz/NAME_fuzz.cpp; default: all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
shift || true
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang > /dev/null
if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" > "$build/build.log" 2>&1; then
  cat "$build/build.log"
  exit 1
fi

if [ $# -eq 0 ]; then
  set -- $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi
mkdir -p "$build/logs" "$build/artifacts"

run_one() {
  local name=$1 log=$build/logs/$1.log
  mkdir -p "$build/corpus/$name"
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  if "$build/${name}_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" "${seeds[@]}" > "$log" 2>&1; then
    echo "fuzz $name: ${secs}s, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $name: FAILED (full log: $log)"
    grep -v '^#[0-9]' "$log" | tail -40
    return 1
  fi
}
export -f run_one
export build root secs
printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
