#!/usr/bin/env bash
# Sets up the machine, builds, and starts the app. Arguments go to the app
# (try --help).
#
# The maker server (tools/maker-server/) starts first on loopback and the
# app is pointed at it (crosspromo_server and ca_file; ads_server for the
# test ads; the two visit counters, through a copy of the configuration
# record), so the house ads, the more-apps panel and the test ads work
# offline. Beside it a mail server (tools/maker-server/mail_server.py:
# STARTTLS with the maker server's test CA, login required) takes the
# feedback mails and keeps each as a file under
# $XDG_STATE_HOME/cattranslator/maker-server/mail. NO_MAKER_SERVER=1 skips
# both and leaves the app on the servers its settings name.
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
# The maker server listens on port 8470 when it can, else on a free port.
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
trap 'kill "${server:-}" "${mail:-}" 2>/dev/null || true' EXIT
if ! start_server "${MAKER_HTTP_PORT:-8470}"; then
  kill "$server" 2>/dev/null || true
  start_server 0 || { echo "run: the maker server did not start (see $state/server.log)" >&2; exit 1; }
fi
read -r https ca http < <(/usr/bin/python3 -c \
  'import json,sys; f=json.load(open(sys.argv[1])); print(f["https"], f["ca_file"], f["http"])' "$state/ports.json")
echo "run: maker server at $https (catalogue and icons from $state/site)"

# The visit counters of the configuration record go to the maker server too.
/usr/bin/python3 - "$http" assets/config/bellwick.json "$state/bellwick.json" <<'PY'
import json, sys
server, source, target = sys.argv[1:]
record = json.load(open(source))
record["android_stat"] = server + "/stat/cattranslator/android"
record["ios_stat"] = server + "/stat/cattranslator/ios"
json.dump(record, open(target, "w"), indent=4)
PY

# The mail server, with a password made for this run (the app reads it from
# the environment, as it does a secret).
CATTRANSLATOR_MAILFROMPASSWORD=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
export CATTRANSLATOR_MAILFROMPASSWORD
rm -f "$state/mail-port"
/usr/bin/python3 tools/maker-server/mail_server.py --dir "$state/mail" --cert "$state/tls/server.pem" \
  --key "$state/tls/server.key" --user feedback-sender@bellwick.example \
  --password-env CATTRANSLATOR_MAILFROMPASSWORD --port-file "$state/mail-port" >"$state/mail.log" 2>&1 &
mail=$!
for _ in $(seq 600); do
  [ -s "$state/mail-port" ] && break
  kill -0 "$mail" 2>/dev/null || break
  sleep 0.1
done
[ -s "$state/mail-port" ] || { echo "run: the mail server did not start (see $state/mail.log)" >&2; exit 1; }
read -r _ mail_port <"$state/mail-port"
echo "run: mail server at 127.0.0.1:$mail_port (feedback mails are kept in $state/mail)"

build/app/cattranslator --config "$state/bellwick.json" \
  --set "crosspromo_server=$https" --set "ca_file=$ca" --set "ads_server=$http" \
  --set "URL_COUNTER=$http/widget/bellwick" \
  --set "mailServer=127.0.0.1" --set "mail_port=$mail_port" \
  --set "mailFrom=feedback-sender@bellwick.example" --set "mailTo=feedback@bellwick.example" "$@"
