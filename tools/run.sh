#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app. Arguments go to the app
# (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target cattranslator
exec build/app/cattranslator "$@"
