#!/usr/bin/env bash
# Crash safety by hand: the app killed with SIGKILL while it unlocks, ROUNDS
# times (default 300) on one data folder; see docs/reliability.md.
# Usage: tools/crash.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target cattranslator ct_tests_app_crash ct_tests_engine_storage
CT_CRASH_ROUNDS=${1:-300} build/tests/ct_tests_app_crash
build/tests/ct_tests_engine_storage --gtest_filter='PreferenceStoreKill.*:Files.AKilled*'
