#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: once in a normal build,
# once under AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes
# each input parser for a bounded time.
#
#   tools/test.sh              # the whole test command
#   tools/test.sh --stress N   # builds, then both builds' tests N times on a
#                              # loaded machine instead (tools/stress.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

stress=""
case "${1:-}" in
  "") ;;
  --stress)
    stress=${2:?usage: tools/test.sh [--stress ROUNDS]}
    ;;
  *)
    echo "usage: tools/test.sh [--stress ROUNDS]" >&2
    exit 2
    ;;
esac

tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCT_SANITIZE=ON -DCT_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"

if [ -n "$stress" ]; then
  exec tools/stress.sh "$stress"
fi

# Every stage runs, so one red stage does not hide the others; the command
# fails at the end if any did.
failed=()
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300) || failed+=("normal build's tests")
source tools/sanitizer_env.sh
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600) || failed+=("sanitized build's tests")

# Each libFuzzer target for a bounded time (docs/reliability.md; longer runs
# by hand: tools/fuzz.sh --seconds N).
tools/fuzz.sh --seconds "${FUZZ_SECONDS:-20}" --jobs "$jobs" || failed+=("fuzzing")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'test: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test: all tests passed (normal and sanitized builds)"
