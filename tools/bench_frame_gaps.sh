#!/usr/bin/env bash
# The window's longest frames with a big catalogue: a plain window run (no
# recording, no script: the user's session) over the maker server's sample
# catalogue of N apps (default 14,000, each icon fetched), its load, the
# more-apps panel opened by clicks of the X pointer, the grid wheeled and
# dragged and the featured row dragged. For developers (docs/performance.md,
# "A big catalogue: the window's longest frame").
#
#   tools/bench_frame_gaps.sh [--apps N] [--runs N] APP [BASELINE_APP]
#
# A frame is timed from the moment its work starts (World::BeginFrame, after
# the clock's wait) to the start of the next frame's (FrameLoop::Step), so it
# holds the frame's input, its world frame and its draw; read by uprobes
# (perf probe, needs root). A recorded session is no measure of this: while
# it records, the app does its background work in the frame that asks for
# it, as headless runs do, so that a replay comes out the same.
#
# Each program gets its own data folder, fetched into by a first run; then
# --runs runs each (default 3), alternating with BASELINE_APP when given.
# Prints, per run, the longest frame and the frames of the load (3 to 9 s)
# and of the panel's opening; then the medians. Needs Xvfb, xdotool, perf
# and python3 with PIL (the maker server's pictures). A few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

apps=14000
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --apps) apps="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: tools/bench_frame_gaps.sh [--apps N] [--runs N] APP [BASELINE_APP]" >&2; exit 2; }
programs=("$(realpath "$1")")
[ $# -ge 2 ] && programs+=("$(realpath "$2")")

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  perf probe -q -d 'framegap:*' >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 tools/maker-server/maker_server.py --state-dir "$work/server" --port-file "$work/ports.json" \
  --http-port 0 --no-https --apps "$apps" --icon-size 64 >"$work/server.log" 2>&1 &
pids+=($!)
for ((k = 0; k < 3000; ++k)); do [ -s "$work/ports.json" ] && break; sleep 0.1; done
[ -s "$work/ports.json" ] || { echo "bench_frame_gaps: the maker server did not start" >&2; exit 1; }
server=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["http"])' "$work/ports.json")

Xvfb -displayfd 3 -screen 0 600x1000x24 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for ((k = 0; k < 100; ++k)); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" CATTRANSLATOR_RENDERER=software

# Canvas units (1080 x 1920) to the 450 x 800 window's pixels.
tw() { awk -v x="$1" -v y="$2" 'BEGIN { s = 450 / 1080; if (800 / 1920 < s) s = 800 / 1920; printf "%d %d\n", (450 - 1080 * s) / 2 + x * s, (800 - 1920 * s) / 2 + y * s }'; }
click() { local x y; read -r x y < <(tw "$2" "$3"); xdotool mousemove --window "$1" "$x" "$y" click 1; }
drag() {
  local x y x2 y2 i
  read -r x y < <(tw "$2" "$3"); read -r x2 y2 < <(tw "$4" "$5")
  xdotool mousemove --window "$1" "$x" "$y" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --window "$1" $((x + (x2 - x) * i / 10)) $((y + (y2 - y) * i / 10)); sleep 0.016
  done
  xdotool mouseup 1
}

# run PROGRAM HOME OUT: one session; OUT gets "start seconds" per frame.
run() {
  local bin=$1 home=$2 out=$3 a1 a2 pid w gx gy i
  perf probe -q -d 'framegap:*' >/dev/null 2>&1 || true
  a1=$(nm "$bin" | awk '/ T _ZN6engine5World10BeginFrameElll$/ { print $1 }')
  a2=$(nm "$bin" | awk '/ T _ZN6engine9FrameLoop4StepERKSt8functionIFvvEE$/ { print $1 }')
  perf probe -q -x "$bin" -a "framegap:begin=0x$a1" -a "framegap:step=0x$a2" >/dev/null
  XDG_DATA_HOME=$home/d XDG_STATE_HOME=$home/s XDG_CONFIG_HOME=$home/c XDG_CACHE_HOME=$home/k \
    perf record -q -e framegap:begin -e framegap:step -o "$out.perf" -- "$bin" \
    --set "crosspromo_server=$server" --set "catalogue_max_bytes=$((apps * 512 + 1048576))" \
    --set "media_cache_max_files=$((apps * 2 + 100))" --set URL_COUNTER=http://127.0.0.1:1/ --set ads_fill=false \
    >"$out.log" 2>&1 &
  pid=$!
  w=$(timeout 20 xdotool search --sync --onlyvisible --name "Cat Translator" | head -1)
  # From 14 s: the house interstitial closed, the settings, "More apps".
  sleep 14; click "$w" 760 90; sleep 0.8; click "$w" 984 118; sleep 0.8; click "$w" 540 1186; sleep 2
  read -r gx gy < <(tw 540 1300)
  xdotool mousemove --window "$w" "$gx" "$gy"
  for ((i = 0; i < 30; ++i)); do xdotool click 5; sleep 0.03; done
  sleep 0.5
  for i in 1 2 3; do drag "$w" 540 1600 540 1000; sleep 0.3; done
  sleep 1
  # The featured row starts at its right end: dragged right, left and right.
  drag "$w" 200 700 900 700; sleep 0.3; drag "$w" 900 700 200 700; sleep 0.3; drag "$w" 200 700 900 700
  sleep 2
  kill -INT "$pid"; wait "$pid" || true
  perf script -i "$out.perf" -F time,event 2>/dev/null | awk '
    { t = $1 + 0 }
    /framegap:begin/ { b = t; if (t0 == "") t0 = t }
    /framegap:step/ { if (b != "") { printf "%.3f %.4f\n", b - t0, t - b; b = "" } }' >"$out"
}

summary() {  # frames file -> "longest load opening other": other, the longest outside the opening
  awk '{ if ($2 > m) m = $2; if ($1 >= 3 && $1 < 9 && $2 > l) l = $2
         if ($1 >= 15 && $1 < 17.5) { if ($2 > o) o = $2 } else if ($2 > r) r = $2 }
       END { printf "%.3f %.3f %.3f %.3f\n", m, l, o, r }' "$1"
}

for ((p = 0; p < ${#programs[@]}; ++p)); do
  mkdir -p "$work/home-$p"
  run "${programs[$p]}" "$work/home-$p" "$work/warm-$p" # fetches the catalogue and its icons
done
for ((r = 0; r < runs; ++r)); do
  for ((p = 0; p < ${#programs[@]}; ++p)); do
    run "${programs[$p]}" "$work/home-$p" "$work/run-$p-$r"
    echo "$(summary "$work/run-$p-$r")" >>"$work/sum-$p"
    echo "run $((r + 1)), ${programs[$p]}: longest frame, at the load, at the panel's opening, the longest but the opening (s): $(summary "$work/run-$p-$r")"
  done
done
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
for ((p = 0; p < ${#programs[@]}; ++p)); do
  echo "${programs[$p]}: medians of $runs: longest $(cut -d' ' -f1 "$work/sum-$p" | median) s," \
    "load $(cut -d' ' -f2 "$work/sum-$p" | median) s, panel opening $(cut -d' ' -f3 "$work/sum-$p" | median) s," \
    "the longest but the opening $(cut -d' ' -f4 "$work/sum-$p" | median) s;" \
    "first run (fetching): $(summary "$work/warm-$p")"
done
