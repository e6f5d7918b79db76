#!/usr/bin/env bash
# Start-up and memory of the app in a window, against a bare SDL2 program
# that opens the same window (bench/startup/bare_sdl.cpp). For developers:
# prints markdown tables for docs/performance.md ("Window").
#
#   tools/bench_startup.sh [--runs N] [--frames N] [--build DIR] [--no-build]
#
#   --runs N    timed runs of each program per row (default 30), interleaved
#   --frames N  frames of the window runs whose peak memory is taken (300)
#   --build DIR build folder (default build; configured RelWithDebInfo when new)
#   --no-build  time the programs already built there
#
# Time to the first presented frame is taken as the wall-clock time of the
# whole process: `cattranslator --quit-after-frames 1` and bare_sdl both exit
# right after their first present, so the figure also holds their exits.
# The runs share one Xvfb started here (-displayfd) and fresh XDG folders
# (a warm-up run of each fills the preference store and Mesa's shader cache).
# Rows: Xvfb and SDL_VIDEODRIVER=offscreen, each with
# CATTRANSLATOR_RENDERER=software and with it unset (the automatic choice).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=30
frames=300
build=build
rebuild=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs|--frames|--build) [ $# -ge 2 ] || { echo "bench_startup: $1 needs a value" >&2; exit 2; } ;;
  esac
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --no-build) rebuild=0; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench_startup: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
for n in "$runs" "$frames"; do
  case "$n" in
    ''|*[!0-9]*|0) echo "bench_startup: --runs and --frames take a whole number of at least 1" >&2; exit 2 ;;
  esac
done

for tool in Xvfb /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_startup: $tool is missing (run tools/setup.sh)" >&2; exit 2; }
done

if [ "$rebuild" = 1 ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -le 8 ] || jobs=8
  if ! log=$(cmake --build "$build" -j "$jobs" --target cattranslator bare_sdl 2>&1); then
    printf '%s\n' "$log" | tail -20 >&2
    echo "bench_startup: the build failed" >&2
    exit 1
  fi
fi
app="$PWD/$build/app/cattranslator"
bare="$PWD/$build/bench/bare_sdl"
for program in "$app" "$bare"; do
  [ -x "$program" ] || { echo "bench_startup: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every run; it writes its display number when ready.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 600x1000x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || true
[ -n "$display" ] || { echo "bench_startup: Xvfb did not report a display" >&2; exit 1; }

unset WAYLAND_DISPLAY
export DISPLAY=":$display"
export XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
app_log="$XDG_STATE_HOME/cattranslator/cattranslator.log"

# Microseconds since the epoch, without starting a process.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }

# Runs a command quietly and appends its wall-clock time in ms to a file.
timed() {
  local out=$1; shift
  local t0 t1
  t0=$(now_us)
  if ! "$@" >/dev/null 2>"$work/last.err"; then
    echo "bench_startup: failed: $*" >&2
    tail -5 "$work/last.err" >&2
    exit 1
  fi
  t1=$(now_us)
  awk -v d=$((t1 - t0)) 'BEGIN { printf "%.2f\n", d / 1000 }' >>"$out"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -n "$1" | head -1; }

# The renderer each program ended up with, for the table.
app_renderer() {
  rm -f "$app_log"
  "$@" >/dev/null 2>&1 || true
  { grep -o 'renderer [a-z0-9_]*' "$app_log" 2>/dev/null || true; } | tail -1 | cut -d' ' -f2
}
bare_renderer() { "$@" -v 2>/dev/null | sed -n 's/.*renderer //p'; }

echo "Runs: $runs of each per row, interleaved (order alternating); Xvfb on $DISPLAY; $(nproc) cores."
echo
echo "| video driver | renderer choice | renderer (app / bare) | app median (min) | bare median (min) | app / bare |"
echo "| --- | --- | --- | --- | --- | --- |"
for driver in x11 offscreen; do
  for choice in software auto; do
    envs=(env SDL_VIDEODRIVER="$driver" CATTRANSLATOR_RENDERER="$choice")
    [ "$choice" = software ] || envs=(env -u CATTRANSLATOR_RENDERER SDL_VIDEODRIVER="$driver")
    app_cmd=("${envs[@]}" "$app" --quit-after-frames 1)
    bare_cmd=("${envs[@]}" "$bare")
    a="$work/app-$driver-$choice" b="$work/bare-$driver-$choice"
    : >"$a"
    : >"$b"
    ra=$(app_renderer "${app_cmd[@]}")  # doubles as the warm-up run
    rb=$(bare_renderer "${bare_cmd[@]}")
    for ((i = 0; i < runs; ++i)); do
      if ((i % 2 == 0)); then
        timed "$a" "${app_cmd[@]}"
        timed "$b" "${bare_cmd[@]}"
      else
        timed "$b" "${bare_cmd[@]}"
        timed "$a" "${app_cmd[@]}"
      fi
    done
    ma=$(median "$a") mb=$(median "$b")
    label=$([ "$driver" = x11 ] && echo "x11 (Xvfb)" || echo offscreen)
    choice_label=$([ "$choice" = auto ] && echo "default (auto)" || echo software)
    awk -v l="$label" -v c="$choice_label" -v r="${ra:-?} / ${rb:-?}" -v ma="$ma" -v mb="$mb" \
      -v na="$(minimum "$a")" -v nb="$(minimum "$b")" \
      'BEGIN { printf "| %s | %s | %s | %.0f ms (%.0f) | %.0f ms (%.0f) | %.1f |\n", l, c, r, ma, na, mb, nb, ma / mb }'
  done
done

# Start-up without a window, for the share of the app's own start: the
# headless host, a scenario that quits in its first frame.
printf 'at 0 quit\n' >"$work/quit.scn"
h="$work/headless-start"
: >"$h"
"$app" --headless --script "$work/quit.scn" >/dev/null 2>&1
for ((i = 0; i < runs; ++i)); do timed "$h" "$app" --headless --script "$work/quit.scn"; done
echo
awk -v m="$(median "$h")" -v n="$(minimum "$h")" \
  'BEGIN { printf "Headless start-up and exit, no window (a scenario quitting at 0 s): %.0f ms median (min %.0f).\n", m, n }'

# Peak memory: /usr/bin/time's "Maximum resident set size", median of 3.
peak_kb() {
  local f="$work/rss" i
  : >"$f"
  for i in 1 2 3; do
    /usr/bin/time -f '%M' -o "$work/rss.one" "$@" >/dev/null 2>&1 || { echo "bench_startup: failed: $*" >&2; exit 1; }
    tail -1 "$work/rss.one" >>"$f"
  done
  median "$f"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

cat >"$work/sixty.scn" <<'EOF'
at 11 press @APPManager.recbutton
at 13.5 release @APPManager.recbutton
at 20 call APPManager.CatToHuman
at 25 press @APPManager.recbutton
at 28 release @APPManager.recbutton
at 40 call PopMessage.Show hi
at 60 quit
EOF

echo
echo "| run | peak RSS (median of 3) |"
echo "| --- | --- |"
for choice in software default; do
  envs=(env SDL_VIDEODRIVER=x11 CATTRANSLATOR_RENDERER=software)
  [ "$choice" = software ] || envs=(env -u CATTRANSLATOR_RENDERER SDL_VIDEODRIVER=x11)
  kb=$(peak_kb "${envs[@]}" "$app" --quit-after-frames "$frames")
  echo "| app, window under Xvfb, $choice renderer, $frames frames | $(mib "$kb") |"
  kb=$(peak_kb "${envs[@]}" "$bare")
  echo "| bare_sdl, Xvfb, $choice renderer, one frame | $(mib "$kb") |"
done
kb=$(peak_kb "$app" --headless --script "$work/sixty.scn")
echo "| app, headless 60-second scenario (1/300 s steps, two holds, an answer, a toast) | $(mib "$kb") |"
kb=$(peak_kb "$app" --headless --script "$work/quit.scn")
echo "| app, headless, quitting at 0 s | $(mib "$kb") |"
