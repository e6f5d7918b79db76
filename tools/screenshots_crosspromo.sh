#!/bin/sh
# Regenerates the cross-promotion screenshots in docs/screenshots/: starts
# the maker server on loopback, then runs the scenarios of
# tools/screenshots/crosspromo/ headless against its catalogue. BUILD_DIR
# picks the build folder (default: build).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
cmake --build "$build" --target cattranslator
app=$build/app/cattranslator
out=$root/docs/screenshots
state=$(mktemp -d)
log=$state/log
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
/usr/bin/python3 "$root/tools/maker-server/maker_server.py" --state-dir "$state/server" \
  --port-file "$state/ports.json" >/dev/null &
server_pid=$!
i=0
while [ ! -s "$state/ports.json" ]; do
  i=$((i + 1))
  [ $i -gt 600 ] && { echo "screenshots: the maker server did not start" >&2; exit 1; }
  sleep 0.1
done
https=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["https"])' "$state/ports.json")
ca=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ca_file"])' "$state/ports.json")
mkdir -p "$out"
for scenario in "$root"/tools/screenshots/crosspromo/*.scn; do
  if ! (cd "$out" && "$app" --headless --script "$scenario" --set "crosspromo_server=$https" \
        --set "ca_file=$ca" >"$log" 2>&1); then
    echo "screenshots: $scenario failed:" >&2
    grep -E ' error |scenario' "$log" >&2 || tail -20 "$log" >&2
    exit 1
  fi
  count=$(grep -c ' trace screenshot ' "$log" || true)
  echo "screenshots: crosspromo/$(basename "$scenario"): $count written to docs/screenshots"
done
