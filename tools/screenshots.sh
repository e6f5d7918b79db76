#!/bin/sh
# Regenerates docs/screenshots/*.png: builds the app, then runs every
# scenario in tools/screenshots/ headless from docs/screenshots/, where
# their relative file names land. BUILD_DIR picks the build folder
# (default: build). Usage: tools/screenshots.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
cmake --build "$build" --target cattranslator
app=$build/app/cattranslator
out=$root/docs/screenshots
mkdir -p "$out"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for scenario in "$root"/tools/screenshots/*.scn; do
  if ! (cd "$out" && "$app" --headless --script "$scenario" >"$log" 2>&1); then
    echo "screenshots: $scenario failed:" >&2
    grep -E ' error |scenario' "$log" >&2 || tail -20 "$log" >&2
    exit 1
  fi
  count=$(grep -c ' trace screenshot ' "$log" || true)
  echo "screenshots: $(basename "$scenario"): $count written to docs/screenshots"
done
