#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app. Arguments go to the app
# (try --help).
#
# The maker server (tools/maker-server/) starts first on loopback and the
# app is pointed at it (crosspromo_server and ca_file), so the house ads
# and the more-apps panel work offline. NO_MAKER_SERVER=1 skips it and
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
rm -f "$state/ports.json"
/usr/bin/python3 tools/maker-server/maker_server.py --state-dir "$state" --port-file "$state/ports.json" \
  >"$state/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  [ -s "$state/ports.json" ] && break
  kill -0 "$server" 2>/dev/null || { echo "run: the maker server did not start (see $state/server.log)" >&2; exit 1; }
  sleep 0.1
done
[ -s "$state/ports.json" ] || { echo "run: the maker server did not start in time" >&2; exit 1; }
read -r https ca < <(/usr/bin/python3 -c 'import json,sys; f=json.load(open(sys.argv[1])); print(f["https"], f["ca_file"])' \
  "$state/ports.json")
echo "run: maker server at $https (catalogue and icons from $state/site)"
# The visitor-counter widget counts there too (its address is a setting;
# the configuration record's counter still points at port 8470). Before the
# arguments, so that a --set of the caller's wins.
http=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"])' "$state/ports.json")
set -- --set "URL_COUNTER=$http/widget/bellwick" "$@"
build/app/cattranslator --set "crosspromo_server=$https" --set "ca_file=$ca" "$@"
