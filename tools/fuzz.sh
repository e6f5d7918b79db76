#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz, under ASan and
# UBSan) and runs each for a bounded time, starting from a scratch copy of
# its committed seed corpus (fuzz/corpus/TARGET) and the inputs that once
# broke it (fuzz/regressions/TARGET). An input that breaks a target is kept
# under build-fuzz/findings/ and the script fails; once mended, commit the
# input to fuzz/regressions/TARGET/ so every test run replays it.
#
# Usage: tools/fuzz.sh [--seconds N] [--jobs N] [TARGET...]
#   --seconds N  how long each target runs (default 20; FUZZ_SECONDS too)
#   --jobs N     targets fuzzed at once (default 2)
#   TARGET       settings, config, scenario, picture, catalogue, ad_decision, consent,
#                localization (default: all)
# A long run by hand: tools/fuzz.sh --seconds 3600 picture
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${FUZZ_SECONDS:-20}
jobs=2
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(settings config scenario picture catalogue ad_decision consent localization)

command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed (tools/setup.sh)"; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCT_FUZZ=ON \
  -DCT_BUILD_TESTS=OFF -DCT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

findings=$root/build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local t=$1 work log dict=()
  work=$(mktemp -d)
  log=$findings/$t.log
  cp -r "fuzz/corpus/$t/." "$work/"
  [ -d "fuzz/regressions/$t" ] && cp -r "fuzz/regressions/$t/." "$work/"
  case $t in settings|config|catalogue|ad_decision|consent|localization) dict=(-dict=fuzz/dicts/json.dict) ;; scenario) dict=(-dict=fuzz/dicts/scenario.dict) ;; esac
  local status=0
  "build-fuzz/fuzz/fuzz_$t" "$work" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$t-" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $status -ne 0 ]; then
    echo "fuzz: $t BROKE after $runs inputs; see $log and $(ls "$findings/$t-"* 2>/dev/null | grep -v '\.log$' | head -1)"
    return 1
  fi
  echo "fuzz: $t: $runs inputs in ${seconds}s, nothing broke"
}

failed=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ $failed -eq 0 ] || { echo "fuzz: a target broke (inputs under $findings)"; exit 1; }
echo "fuzz: every target ran ${seconds}s without breaking"
