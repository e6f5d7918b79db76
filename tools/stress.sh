#!/usr/bin/env bash
# Runs both test builds' ctest ROUNDS times on a machine that is as unkind
# as a busy one: a CPU hog on every core, a trivial HTTP server on the demo's
# port 8470 (when it is free; a running demo there does the same), and ctest
# with one job per core. Every test must pass every time: a failure here is
# a race or a reach outside the test, to be mended at its cause.
#
#   tools/stress.sh ROUNDS                  # both builds must exist (tools/test.sh builds them)
#   taskset -c 0,1 tools/stress.sh ROUNDS   # the same on two cores
#
# Cores are those this process may run on (nproc), so taskset narrows the
# hogs and the jobs alike. Logs go to build/stress-CORES-cores/; the last
# line sums up runs, failures and the time taken.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:?usage: tools/stress.sh ROUNDS}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "stress: ROUNDS must be a whole number above 0, not \"$rounds\"" >&2; exit 2; }
for b in build build-asan; do
  [ -f "$b/CTestTestfile.cmake" ] || { echo "stress: no $b (tools/test.sh builds it)" >&2; exit 2; }
done
cores=$(nproc 2>/dev/null || echo 2)
logs=build/stress-$cores-cores
rm -rf "$logs"
mkdir -p "$logs"
source tools/sanitizer_env.sh

helpers=()
stop_helpers() {
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_helpers EXIT

for _ in $(seq "$cores"); do
  bash -c 'while :; do :; done' &
  helpers+=($!)
done
mkdir -p "$logs/site"
echo "a demo's page" >"$logs/site/index.html"
if /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 8470))' 2>/dev/null; then
  /usr/bin/python3 -m http.server 8470 --bind 127.0.0.1 --directory "$logs/site" >"$logs/http-8470.log" 2>&1 &
  helpers+=($!)
  echo "stress: an HTTP server holds 127.0.0.1:8470"
else
  echo "stress: 127.0.0.1:8470 is taken already (a demo?): left as it is"
fi
echo "stress: $rounds rounds of both builds, $cores cores busy, ctest -j$cores"

runs=0
failed_runs=0
failures=()
start=$(date +%s)
for round in $(seq "$rounds"); do
  for b in build build-asan; do
    timeout=300
    [ "$b" = build-asan ] && timeout=600
    log="$logs/round-$round-$b.log"
    runs=$((runs + 1))
    t0=$(date +%s)
    if (cd "$b" && ctest --output-on-failure -j "$cores" --timeout "$timeout") >"$log" 2>&1; then
      echo "stress: round $round $b: passed ($(($(date +%s) - t0)) s)"
    else
      failed_runs=$((failed_runs + 1))
      names=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed -E 's/^\s+[0-9]+ - //' || true)
      echo "stress: round $round $b: FAILED ($(($(date +%s) - t0)) s; see $log)"
      while IFS= read -r name; do
        [ -n "$name" ] && failures+=("round $round $b: $name") && echo "  $name"
      done <<<"$names"
    fi
  done
done
elapsed=$(($(date +%s) - start))
echo "stress: $runs runs, $failed_runs failed, ${#failures[@]} test failures, $((elapsed / 60)) min $((elapsed % 60)) s on $cores cores"
[ "$failed_runs" -eq 0 ]
