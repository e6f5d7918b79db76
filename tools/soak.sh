#!/usr/bin/env bash
# The long soak: random but valid use of every screen for HOURS virtual
# hours (default 24) on the virtual clock, under ASan and UBSan, with the
# resident memory of each virtual hour. Usage: tools/soak.sh [HOURS] [SEED]
# It runs twice: in the normal build, whose resident memory per virtual hour
# is the app's (build/soak.log), and under the sanitizers, for their reports
# (build-asan/soak.log; ASan keeps freed memory in quarantine, so its
# resident figures grow by design until the quarantine is full).
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-24}
seed=${2:-12}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target ct_tests_app_soak
CT_SOAK_HOURS=$hours CT_SOAK_SEED=$seed build/tests/ct_tests_app_soak 2>&1 | tee build/soak.log

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCT_SANITIZE=ON -DCT_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc 2>/dev/null || echo 2)" --target ct_tests_app_soak
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
CT_SOAK_HOURS=$hours CT_SOAK_SEED=$seed build-asan/tests/ct_tests_app_soak 2>&1 | tee build-asan/soak.log
