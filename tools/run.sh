#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app. Arguments go to the app
# (try --help).
#
# The maker server (tools/maker-server/) starts first on loopback and the
# app is pointed at it (crosspromo_server and ca_file; ads_server for the
# test ads), so the house ads, the more-apps panel and the test ads work
# offline. NO_MAKER_SERVER=1 skips it and
# leaves the app on the server its settings name.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target cattranslator

if [ "${NO_MAKER_SERVER:-}" = 1 ]; then
  exec build/app/cattranslator "$@"
fi

state="${XDG_STATE_HOME:-$HOME/.local/state}/cattranslator/maker-server"
mkdir -p "$state"
# The configuration record's visitor counter names port 8470: the server
# listens there when it can, else on a free port.
start_server() {
  rm -f "$state/ports.json"
  /usr/bin/python3 tools/maker-server/maker_server.py --state-dir "$state" --port-file "$state/ports.json" \
    --http-port "$1" >"$state/server.log" 2>&1 &
  server=$!
  for _ in $(seq 600); do
    [ -s "$state/ports.json" ] && return 0
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
trap 'kill "${server:-}" 2>/dev/null || true' EXIT
if ! start_server "${MAKER_HTTP_PORT:-8470}"; then
  kill "$server" 2>/dev/null || true
  start_server 0 || { echo "run: the maker server did not start (see $state/server.log)" >&2; exit 1; }
fi
read -r https ca http < <(/usr/bin/python3 -c \
  'import json,sys; f=json.load(open(sys.argv[1])); print(f["https"], f["ca_file"], f["http"])' "$state/ports.json")
echo "run: maker server at $https (catalogue and icons from $state/site)"
build/app/cattranslator --set "crosspromo_server=$https" --set "ca_file=$ca" --set "ads_server=$http" \
  --set "URL_COUNTER=$http/widget/bellwick" "$@"
