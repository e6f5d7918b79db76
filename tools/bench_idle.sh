#!/bin/sh
# Idle CPU of the app's window on the translator screen beside a bare SDL2
# loop that redraws 60 frames a second (bench/idle/bare_loop.cpp), both with
# SDL's software renderer under one Xvfb that this script starts. The app is
# measured over 10 s from 12 s after its start (the splash is over at 10 s),
# the loop over 10 s from 2 s; CPU is user + system time from /proc, as a
# share of one core. RUNS (default 3) pairs, interleaved; prints each run and
# the medians with min and max. BUILD_DIR picks the build folder (default:
# build; the targets cattranslator and bare_loop are built first).
# Usage: tools/bench_idle.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${RUNS:-3}
cmake --build "$build" --target cattranslator bare_loop >/dev/null
work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "bench_idle: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_VIDEODRIVER=x11 CATTRANSLATOR_RENDERER=software
tck=$(getconf CLK_TCK)

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure PID FROM SECONDS: CPU share in percent of one core.
measure() {
  sleep "$2"
  t0=$(ticks "$1")
  sleep "$3"
  t1=$(ticks "$1")
  awk -v a="$t0" -v b="$t1" -v hz="$tck" -v s="$3" 'BEGIN { printf "%.2f", (b - a) * 100 / hz / s }'
}

app_runs=
bare_runs=
n=1
while [ $n -le "$runs" ]; do
  home="$work/home$n"
  mkdir -p "$home/data" "$home/config" "$home/cache"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    "$build/app/cattranslator" --data-dir "$home/app" >"$work/app$n.log" 2>&1 &
  apid=$!
  a=$(measure "$apid" 12 10)
  kill "$apid" 2>/dev/null || true
  wait "$apid" 2>/dev/null || true
  "$build/bench/bare_loop" 14 >/dev/null 2>&1 &
  bpid=$!
  b=$(measure "$bpid" 2 10)
  wait "$bpid" 2>/dev/null || true
  echo "run $n: app idle on the translator screen ${a} %, bare 60-fps loop ${b} %"
  app_runs="$app_runs $a"
  bare_runs="$bare_runs $b"
  n=$((n + 1))
done

stats() { echo "$1" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f (%.2f to %.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
echo "idle CPU over 10 s, median (min to max) of $runs: app $(stats "$app_runs") %, bare loop $(stats "$bare_runs") %"
