#!/usr/bin/env bash
# Build the fuzz targets (fuzz preset: clang, libFuzzer, address and
# undefined-behaviour sanitizers), replay every seed corpus, then fuzz each
# target for a bounded time (seconds per target, default 15). New inputs go
# to build/fuzz/corpus-runs/<target>, findings to build/fuzz/findings/; any
# finding fails the run. Prints the executions per target and in total.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
targets=(elements mapping surface constraint)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build/fuzz/findings
total=0
summary=()
for target in "${targets[@]}"; do
  work="build/fuzz/corpus-runs/$target"
  log="build/fuzz/$target.log"
  mkdir -p "$work"
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$target-" \
      "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target: finding, see build/fuzz/findings/ and $log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  total=$((total + runs))
  summary+=("fuzz_$target: $runs executions in ${seconds} s, no finding")
done
printf '%s\n' "${summary[@]}"
echo "fuzz total: $total executions"
