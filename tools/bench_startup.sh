#!/usr/bin/env bash
# Start-up, memory, idle CPU and frame cost of the app, each beside its
# reference measured in the same run. For developers: prints the table that
# docs/performance.md carries ("The figures side by side") and the detail
# rows under it.
#
#   tools/bench_startup.sh [--runs N] [--idle S] [--build DIR] [--no-build]
#
#   --runs N    timed pairs per start-up row (default 30), interleaved
#   --idle S    seconds of idle CPU sampled per program (default 10)
#   --build DIR build folder (default build-release; configured Release when new)
#   --no-build  measure the programs already built there
#
# Start-up is the wall-clock time of the whole process from exec to exit:
# `cattranslator --quit-after-frames 1` and bench/startup/bare_sdl both exit
# right after their first present, so the figure holds their exits too.
# Pairs run back to back in alternating order; the ratio is taken per pair.
# Memory: /usr/bin/time's maximum resident set size. Idle CPU: user and
# system ticks of the process from /proc over S seconds on the translator
# screen (from 12 s, after the loading screen), against bare_sdl drawing 60
# frames a second and bare_sdl waiting for events. Every window runs under
# one Xvfb started here (-displayfd) with fresh XDG folders, after a warm-up
# run of each program (which also fills the window's picture cache, as any
# earlier run of the app does; a detail line gives the start with that
# cache emptied before each run). The headless frame and the scheduler come from
# Google Benchmark (5 repetitions). About five minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=30
idle=10
build=build-release
rebuild=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs|--idle|--build) [ $# -ge 2 ] || { echo "bench_startup: $1 needs a value" >&2; exit 2; } ;;
  esac
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --idle) idle="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --no-build) rebuild=0; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench_startup: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
for n in "$runs" "$idle"; do
  case "$n" in
    ''|*[!0-9]*|0) echo "bench_startup: --runs and --idle take a whole number of at least 1" >&2; exit 2 ;;
  esac
done

for tool in Xvfb /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "bench_startup: $tool is missing (run tools/setup.sh)" >&2; exit 2; }
done

if [ "$rebuild" = 1 ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -le 8 ] || jobs=8
  if ! log=$(cmake --build "$build" -j "$jobs" --target cattranslator bare_sdl shell_bench scheduler_bench 2>&1); then
    printf '%s\n' "$log" | tail -20 >&2
    echo "bench_startup: the build failed" >&2
    exit 1
  fi
fi
app="$PWD/$build/app/cattranslator"
bare="$PWD/$build/bench/bare_sdl"
shell_bench="$PWD/$build/bench/shell_bench"
scheduler_bench="$PWD/$build/bench/scheduler_bench"
for program in "$app" "$bare" "$shell_bench" "$scheduler_bench"; do
  [ -x "$program" ] || { echo "bench_startup: $program is not built" >&2; exit 2; }
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)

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
Xvfb -displayfd 3 -screen 0 600x1000x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || true
[ -n "$display" ] || { echo "bench_startup: Xvfb did not report a display" >&2; exit 1; }

unset WAYLAND_DISPLAY
export DISPLAY=":$display" SDL_VIDEODRIVER=x11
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
  awk -v d=$((t1 - t0)) 'BEGIN { printf "%.3f\n", d / 1000 }' >>"$out"
}

# "median (min to max)" of a file of numbers, with a printf format.
spread() {
  sort -g "$1" | awk -v f="$2" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " (" f " to " f ")", m, v[1], v[NR] }'
}
median_of() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Per-pair ratios of two files of the same length.
ratios() { paste "$1" "$2" | awk '{ printf "%.6f\n", $1 / $2 }'; }
verdict() { awk -v m="$1" -v t="$2" 'BEGIN { print (m <= t) ? "met" : "missed" }'; }

env_for() {  # renderer choice -> env arguments
  if [ "$1" = software ]; then echo "CATTRANSLATOR_RENDERER=software"; else echo "-u CATTRANSLATOR_RENDERER"; fi
}
renderer_of_app() {
  { grep -o 'renderer [a-z0-9_]*' "$app_log" 2>/dev/null || true; } | tail -1 | cut -d' ' -f2
}

rows="$work/rows"
: >"$rows"
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@" >>"$rows"; }

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)),"
echo "${build_type:-unknown} build in $build; Xvfb on $DISPLAY."
echo

# ---- start-up to the first presented frame ----
declare -A used
for choice in software default; do
  # shellcheck disable=SC2046
  app_cmd=(env $(env_for "$choice") "$app" --quit-after-frames 1)
  # shellcheck disable=SC2046
  bare_cmd=(env $(env_for "$choice") "$bare")
  a="$work/start-app-$choice" b="$work/start-bare-$choice"
  : >"$a"
  : >"$b"
  rm -f "$app_log"
  "${app_cmd[@]}" >/dev/null 2>&1  # warm-up runs
  "${bare_cmd[@]}" >/dev/null 2>&1
  used[$choice]="$(renderer_of_app) / $("${bare_cmd[@]}" -v 2>/dev/null | sed -n 's/.*renderer //p')"
  for ((i = 0; i < runs; ++i)); do
    if ((i % 2 == 0)); then
      timed "$a" "${app_cmd[@]}"
      timed "$b" "${bare_cmd[@]}"
    else
      timed "$b" "${bare_cmd[@]}"
      timed "$a" "${app_cmd[@]}"
    fi
  done
  ratios "$a" "$b" >"$work/start-ratio-$choice"
  m=$(median_of "$work/start-ratio-$choice")
  row "process start to first presented frame, $choice renderer (${used[$choice]})" \
    "$(spread "$a" "%.0f") ms" "bare_sdl $(spread "$b" "%.0f") ms" \
    "$(spread "$work/start-ratio-$choice" "%.2f") x, $runs pairs" "at most 1.5 x" "$(verdict "$m" 1.5)"
done

# ---- peak memory ----
peak_pairs() {  # label-free: fills two files with 3 interleaved maxima each
  local fa=$1 fb=$2; shift 2
  local i
  : >"$fa"
  : >"$fb"
  for i in 1 2 3; do
    /usr/bin/time -f '%M' -o "$work/rss.one" "${app_run[@]}" >/dev/null 2>&1 || { echo "bench_startup: failed: ${app_run[*]}" >&2; exit 1; }
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss.one" | tail -1 >>"$fa"
    /usr/bin/time -f '%M' -o "$work/rss.one" "${bare_run[@]}" >/dev/null 2>&1 || { echo "bench_startup: failed: ${bare_run[*]}" >&2; exit 1; }
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss.one" | tail -1 >>"$fb"
  done
}
# The app past its loading screen: translator screen, every sound and music
# stream in (14 s at 300 frames a second). No scripted tour of the screens
# exists for the window yet.
tour_frames=4200
# shellcheck disable=SC2046
app_run=(env $(env_for software) "$app" --quit-after-frames "$tour_frames")
# shellcheck disable=SC2046
bare_run=(env $(env_for software) "$bare")
peak_pairs "$work/rss-app-sw" "$work/rss-bare-sw"
ratios "$work/rss-app-sw" "$work/rss-bare-sw" >"$work/rss-ratio-sw"
row "peak resident memory, software renderer, 14 s in a window (loading screen, translator screen, all audio in)" \
  "$(spread "$work/rss-app-sw" "%.1f") MiB" "bare_sdl, one frame $(spread "$work/rss-bare-sw" "%.1f") MiB" \
  "$(spread "$work/rss-ratio-sw" "%.2f") x, 3 pairs" "at most 3 x" "$(verdict "$(median_of "$work/rss-ratio-sw")" 3)"
# shellcheck disable=SC2046
app_run=(env $(env_for default) "$app" --quit-after-frames 1)
# shellcheck disable=SC2046
bare_run=(env $(env_for default) "$bare")
peak_pairs "$work/rss-app-def" "$work/rss-bare-def"
ratios "$work/rss-app-def" "$work/rss-bare-def" >"$work/rss-ratio-def"
row "peak resident memory, default renderer, one frame" \
  "$(spread "$work/rss-app-def" "%.1f") MiB" "bare_sdl $(spread "$work/rss-bare-def" "%.1f") MiB" \
  "$(spread "$work/rss-ratio-def" "%.2f") x, 3 pairs" "at most 1.5 x" "$(verdict "$(median_of "$work/rss-ratio-def")" 1.5)"

# ---- idle CPU ----
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
# Percent of one core used by a started program between `from` and
# `from + idle` seconds after its start; the program is then stopped.
idle_cpu() {
  local from=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$! t0 t1 c0 c1
  t0=$(now_us)
  while (( $(now_us) - t0 < from * 1000000 )); do sleep 0.2; done
  c0=$(ticks "$pid")
  t1=$(now_us)
  while (( $(now_us) - t1 < idle * 1000000 )); do sleep 0.2; done
  c1=$(ticks "$pid")
  local t2
  t2=$(now_us)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c=$((c1 - c0)) -v hz="$hz" -v us=$((t2 - t1)) 'BEGIN { printf "%.1f\n", 100 * c / hz / (us / 1e6) }'
}
for choice in software default; do
  # shellcheck disable=SC2046
  e=($(env_for "$choice"))
  app_pct=$(idle_cpu 12 env "${e[@]}" "$app")
  redraw_pct=$(idle_cpu 1 env "${e[@]}" "$bare" --redraw $((idle + 3)))
  wait_pct=$(idle_cpu 1 env "${e[@]}" "$bare" --wait $((idle + 3)))
  ratio=$(awk -v a="$app_pct" -v b="$redraw_pct" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
  met=$(awk -v a="$app_pct" -v b="$redraw_pct" 'BEGIN { print (a <= b) ? "met" : "missed" }')
  row "CPU of an idle window on the translator screen over $idle s, $choice renderer" "$app_pct % of a core" \
    "bare_sdl redrawing at 60 fps $redraw_pct %; waiting for events $wait_pct %" "$ratio x the 60-fps loop" \
    "at most the bare 60-fps loop" "$met"
done

# ---- headless frame and scheduler (Google Benchmark) ----
bench_json() {  # program filter -> JSON file of 5 repetitions
  "$1" --benchmark_filter="$2" --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null
}
bench_json "$shell_bench" '^HeadlessFrame$' >"$work/headless.json"
/usr/bin/python3 - "$work/headless.json" >"$work/headless-us" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
for b in runs:
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
    print(b["real_time"] * scale)
EOF
awk '{ printf "%.4f\n", 100 * $1 / 3333.333 }' "$work/headless-us" >"$work/headless-pct"
row "one headless frame, translator screen, spectrum mode (12 s on, 1/300 s step)" \
  "$(spread "$work/headless-us" "%.1f") µs" "the 3.33 ms budget at 300 fps" \
  "$(spread "$work/headless-pct" "%.2f") %, 5 repetitions" "at most 0.25 %" "$(verdict "$(median_of "$work/headless-pct")" 0.25)"

bench_json "$scheduler_bench" '^ResumeTimers$' >"$work/scheduler.json"
/usr/bin/python3 - "$work/scheduler.json" >"$work/scheduler-ns" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
for b in runs:
    print(1e9 / b["items_per_second"])
EOF
row "scheduler: resume of a routine on a seconds timer, 100,000 waiting" \
  "$(spread "$work/scheduler-ns" "%.0f") ns" "-" "-" "under 100 ns" "$(verdict "$(median_of "$work/scheduler-ns")" 99.999)"

echo "Figures: median (min to max). Ratios are per pair, app over reference."
echo
echo "| figure | app | reference, same run | ratio | target | |"
echo "| --- | --- | --- | --- | --- | --- |"
cat "$rows"

# ---- detail: the app's own start without a window ----
printf 'at 0 quit\n' >"$work/quit.scn"
h="$work/headless-start"
: >"$h"
"$app" --headless --script "$work/quit.scn" >/dev/null 2>&1
for ((i = 0; i < runs; ++i)); do timed "$h" "$app" --headless --script "$work/quit.scn"; done
/usr/bin/time -f '%M' -o "$work/rss.one" "$app" --headless --script "$work/quit.scn" >/dev/null 2>&1
echo
echo "Headless start-up and exit (a scenario quitting at 0 s; it loads every clip up front): $(spread "$h" "%.0f") ms," \
  "peak $(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss.one" | tail -1) MiB."

# ---- detail: the first start, with no picture cache yet ----
pictures="$XDG_CACHE_HOME/cattranslator/pictures"
f="$work/first-app" g="$work/first-bare"
: >"$f"
: >"$g"
# shellcheck disable=SC2046
first_cmd=(env $(env_for software) "$app" --quit-after-frames 1)
# shellcheck disable=SC2046
first_bare=(env $(env_for software) "$bare")
first_runs=$(( runs < 10 ? runs : 10 ))
for ((i = 0; i < first_runs; ++i)); do
  rm -rf "$pictures"
  timed "$f" "${first_cmd[@]}"
  timed "$g" "${first_bare[@]}"
done
rm -rf "$pictures"
/usr/bin/time -f '%M' -o "$work/rss.first" "${first_cmd[@]}" >/dev/null 2>&1
ratios "$f" "$g" >"$work/first-ratio"
echo "First start with the picture cache emptied before each run, software renderer: $(spread "$f" "%.0f") ms" \
  "against bare_sdl $(spread "$g" "%.0f") ms, $(spread "$work/first-ratio" "%.2f") x, $first_runs pairs;" \
  "peak after one frame $(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss.first") MiB."
