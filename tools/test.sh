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

(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)
source tools/sanitizer_env.sh
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)

# Each libFuzzer target for a bounded time (docs/reliability.md; longer runs
# by hand: tools/fuzz.sh --seconds N).
tools/fuzz.sh --seconds "${FUZZ_SECONDS:-20}" --jobs "$jobs"

echo "test: all tests passed (normal and sanitized builds)"
