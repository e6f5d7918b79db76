#!/usr/bin/env bash
# Start-up, memory, idle CPU and frame cost of the app, each beside its
# reference measured in the same run. For developers: prints the table that
# docs/performance.md carries ("The figures side by side") and the detail
# rows under it.
#
#   tools/bench_startup.sh [--runs N] [--idle S] [--pairs N] [--build DIR] [--no-build] [--only ROWS]
#
#   --runs N    timed pairs per start-up row (default 30), interleaved
#   --idle S    seconds of CPU sampled per pair in the window rows (default 5)
#   --pairs N   pairs for the memory, window CPU and catalogue rows (default 9)
#   --build DIR build folder (default build-release; configured Release when new)
#   --no-build  measure the programs already built there
#   --only ROWS the rows to run, comma-separated (default all): startup,
#               memory, idle, held, panel, scroll, headless, catalogue, growth
#
# Start-up is the wall-clock time of the whole process from exec to exit:
# `cattranslator --quit-after-frames 1` and bench/startup/bare_sdl (a plain
# C SDL2 program) both exit right after their first present, so the figure
# holds their exits too. Pairs run back to back in alternating order; the
# ratio is taken per pair. bare_sdl opens the window at the size the app
# chose on the same screen, with the same renderer.
# Memory: /usr/bin/time's maximum resident set size of the whole process,
# the app 14 s into a window run against bare_sdl drawing 60 frames a
# second for the same 14 s, in alternating order. Idle CPU: the CPU time
# of every thread (/proc/PID/task/*/schedstat) over S seconds on the
# translator screen (from 12 s, after the loading screen), the app, bare_sdl
# drawing 60 frames a second and bare_sdl waiting for events running side by
# side, one pair per round. Held: the same with the record key (Space) held
# down from 11 s by the X keyboard (xdotool), the visualizer animating,
# against bare_sdl drawing 60 frames a second. Panel: the more-apps panel open over 1,000
# entries and nothing moving, beside the app at rest on the translator
# screen on a second Xvfb, side by side, one pair per round. Scroll: the
# featured row dragged back and forth by the X pointer (xdotool) with 100
# entries on one Xvfb and 1,000 on the other, side by side. In both, the
# panel is opened by clicks of the X pointer as a hand would, from 10 s, and
# the CPU is taken over S seconds from 14 s (tools/bench_window_rows.sh).
# The catalogue: 1,000 icons into an empty data folder from the loopback
# maker server, the whole `cattranslator --headless` process against the
# whole `curl --parallel --parallel-max 50` of the same files, in
# alternating order; then the in-process benchmark; then the CPU of a 20 s
# headless run with the more-apps panel open at 100, 1,000 and 10,000
# entries. Every window runs under an Xvfb started here (-displayfd) with
# fresh XDG folders, after a warm-up run of each program
# (which also fills the window's picture cache, as any earlier run of the
# app does; a detail line gives the start with that cache emptied before
# each run, and `--version` against /bin/true). The headless frame and the
# scheduler come from Google Benchmark (5 repetitions). About twenty
# minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=30
idle=5
pairs=9
build=build-release
rebuild=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs|--idle|--pairs|--build|--only) [ $# -ge 2 ] || { echo "bench_startup: $1 needs a value" >&2; exit 2; } ;;
  esac
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --idle) idle="$2"; shift 2 ;;
    --pairs) pairs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --no-build) rebuild=0; shift ;;
    -h|--help) sed -n '2,47p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench_startup: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
for n in "$runs" "$idle" "$pairs"; do
  case "$n" in
    ''|*[!0-9]*|0) echo "bench_startup: --runs, --idle and --pairs take a whole number of at least 1" >&2; exit 2 ;;
  esac
done

all_rows="startup memory idle held panel scroll headless catalogue growth"
selected=" ${only:-$all_rows} "
selected=${selected//,/ }
for name in $selected; do
  case " $all_rows " in
    *" $name "*) ;;
    *) echo "bench_startup: --only takes some of: ${all_rows// /,} (not $name)" >&2; exit 2 ;;
  esac
done
want() { case "$selected" in *" $1 "*) return 0 ;; esac; return 1; }

tools=(Xvfb /usr/bin/time /usr/bin/python3 curl)
if want panel || want scroll || want held; then tools+=(xdotool); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "bench_startup: $tool is missing (run tools/setup.sh)" >&2; exit 2; }
done

if [ "$rebuild" = 1 ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -le 8 ] || jobs=8
  if ! log=$(cmake --build "$build" -j "$jobs" --target cattranslator bare_sdl shell_bench scheduler_bench crosspromo_bench 2>&1); then
    printf '%s\n' "$log" | tail -20 >&2
    echo "bench_startup: the build failed" >&2
    exit 1
  fi
fi
case "$build" in /*) built="$build" ;; *) built="$PWD/$build" ;; esac
app="$built/app/cattranslator"
bare="$built/bench/bare_sdl"
shell_bench="$built/bench/shell_bench"
scheduler_bench="$built/bench/scheduler_bench"
crosspromo_bench="$built/bench/crosspromo_bench"
needed=("$app")  # what the chosen rows run
if want startup || want memory || want idle || want held; then needed+=("$bare"); fi
if want headless; then needed+=("$shell_bench" "$scheduler_bench"); fi
if want catalogue; then needed+=("$crosspromo_bench"); fi
for program in "${needed[@]}"; do
  [ -x "$program" ] || { echo "bench_startup: $program is not built" >&2; exit 2; }
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)

work=$(mktemp -d)
xvfb_pid=""
xvfb2_pid=""
servers=()
cleanup() {
  for server in "${servers[@]}"; do
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  for x in "$xvfb_pid" "$xvfb2_pid"; do
    [ -n "$x" ] || continue
    kill "$x" 2>/dev/null || true
    wait "$x" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every run (and a second one of the same size for the
# window rows that run two apps side by side, each with its own pointer);
# it writes its display number when ready.
start_xvfb() {  # fifo name -> sets xvfb_started and display_started
  mkfifo "$work/$1"
  Xvfb -displayfd 3 -screen 0 600x1000x24 -nolisten tcp -noreset 3>"$work/$1" 2>/dev/null &
  xvfb_started=$!
  display_started=""
  read -r -t 20 display_started <"$work/$1" || true
  [ -n "$display_started" ] || { echo "bench_startup: Xvfb did not report a display" >&2; exit 1; }
}
start_xvfb displayfd
xvfb_pid=$xvfb_started
display=$display_started
display2=""
if want panel || want scroll; then
  start_xvfb displayfd2
  xvfb2_pid=$xvfb_started
  display2=$display_started
fi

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

# A loopback maker server with `1` sample apps (started once; the rows
# that need it ask for it).
start_server() {
  local dir="$work/server-$1"
  [ -s "$dir/ports.json" ] && return 0
  mkdir -p "$dir"
  /usr/bin/python3 tools/maker-server/maker_server.py --state-dir "$dir/state" --port-file "$dir/ports.json" \
    --http-port 0 --https-port 0 --apps "$1" --icon-size 64 >"$dir/log" 2>&1 &
  local pid=$!
  servers+=("$pid")
  local k
  for ((k = 0; k < 1200; ++k)); do [ -s "$dir/ports.json" ] && break; sleep 0.1; done
  [ -s "$dir/ports.json" ] || { echo "bench_startup: the maker server did not start" >&2; exit 1; }
}
server_fact() { /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$work/server-$1/ports.json" "$2"; }
# Settings that keep a measured run on the loopback server and off any
# other address (the visitor counter goes to a closed port), with room in
# the media cache for every icon of the catalogue (its default of 500 files
# would leave a larger one incomplete, fetched again every 15 s) and a
# size limit above the catalogue's (the default 1 MiB refuses 10,000
# entries).
catalogue_sets() {
  echo "--set crosspromo_server=$(server_fact "$1" https) --set ca_file=$(server_fact "$1" ca_file)" \
    "--set URL_COUNTER=http://127.0.0.1:1/ --set media_cache_max_files=$(($1 * 2 + 100))" \
    "--set catalogue_max_bytes=$(($1 * 512 + 1048576))"
}
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)),"
echo "${build_type:-unknown} build in $build; Xvfb on $DISPLAY."
echo

# The size the app chooses on this screen: bare_sdl opens the same.
rm -f "$app_log"
env CATTRANSLATOR_RENDERER=software "$app" --quit-after-frames 1 >/dev/null 2>&1 || true
size=$({ grep -o 'window: [0-9]* x [0-9]*' "$app_log" 2>/dev/null || true; } | tail -1 | awk '{ print $2 "x" $4 }')
[ -n "$size" ] || { echo "bench_startup: the app did not log its window size" >&2; exit 1; }
echo "Both programs open a $size window."
echo

# ---- start-up to the first presented frame ----
if want startup; then
declare -A used
for choice in software default; do
  # shellcheck disable=SC2046
  app_cmd=(env $(env_for "$choice") "$app" --quit-after-frames 1)
  # shellcheck disable=SC2046
  bare_cmd=(env $(env_for "$choice") "$bare" --size "$size")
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
    "$(spread "$work/start-ratio-$choice" "%.2f") x, $runs pairs" "at most 1.3 x" "$(verdict "$m" 1.3)"
done

fi

# ---- peak memory ----
if want memory; then
peak_pairs() {  # label-free: fills two files with interleaved maxima, `pairs` each
  local fa=$1 fb=$2; shift 2
  local i
  : >"$fa"
  : >"$fb"
  peak_of() {  # file command... -> appends the command's peak MiB
    local out=$1; shift
    /usr/bin/time -f '%M' -o "$work/rss.one" "$@" >/dev/null 2>&1 || { echo "bench_startup: failed: $*" >&2; exit 1; }
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss.one" | tail -1 >>"$out"
  }
  for ((i = 0; i < pairs; ++i)); do
    if ((i % 2 == 0)); then
      peak_of "$fa" "${app_run[@]}"
      peak_of "$fb" "${bare_run[@]}"
    else
      peak_of "$fb" "${bare_run[@]}"
      peak_of "$fa" "${app_run[@]}"
    fi
  done
}
# The app past its loading screen: translator screen, the audio device open
# (14 s at 300 frames a second). Nothing is played without a hand, so the
# mixer and the clips, made at the first sound, are not in. No scripted
# tour of the screens exists for the window yet. The floor is a bare SDL2
# loop drawing 60 frames a second for as long.
tour_frames=4200
# shellcheck disable=SC2046
app_run=(env $(env_for software) "$app" --quit-after-frames "$tour_frames")
# shellcheck disable=SC2046
bare_run=(env $(env_for software) "$bare" --size "$size" --redraw $((tour_frames / 300)))
peak_pairs "$work/rss-app-sw" "$work/rss-bare-sw"
ratios "$work/rss-app-sw" "$work/rss-bare-sw" >"$work/rss-ratio-sw"
row "peak resident memory, software renderer, 14 s in a window (loading screen, translator screen, audio device open, no sound asked for)" \
  "$(spread "$work/rss-app-sw" "%.1f") MiB" "bare_sdl at 60 fps for 14 s $(spread "$work/rss-bare-sw" "%.1f") MiB" \
  "$(spread "$work/rss-ratio-sw" "%.2f") x, $pairs pairs" "at most 2.5 x" "$(verdict "$(median_of "$work/rss-ratio-sw")" 2.5)"
# shellcheck disable=SC2046
app_run=(env $(env_for default) "$app" --quit-after-frames 1)
# shellcheck disable=SC2046
bare_run=(env $(env_for default) "$bare" --size "$size")
peak_pairs "$work/rss-app-def" "$work/rss-bare-def"
ratios "$work/rss-app-def" "$work/rss-bare-def" >"$work/rss-ratio-def"
row "peak resident memory, default renderer, one frame" \
  "$(spread "$work/rss-app-def" "%.1f") MiB" "bare_sdl, one frame $(spread "$work/rss-bare-def" "%.1f") MiB" \
  "$(spread "$work/rss-ratio-def" "%.2f") x, $pairs pairs" "at most 1.5 x" "$(verdict "$(median_of "$work/rss-ratio-def")" 1.5)"

fi

# Nanoseconds on a CPU of every thread of a process so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
pct_of() {  # nanoseconds, microseconds -> percent of a core
  awk -v c="$1" -v us="$2" 'BEGIN { printf "%.3f\n", 100 * c / 1000 / us }'
}

# ---- idle CPU ----
if want idle; then
# One round: the app, bare_sdl --redraw and bare_sdl --wait side by side;
# each one's percent of a core over `idle` seconds from the app's 12th
# second, appended to three files.
idle_round() {
  local e=("${@:4}") fa=$1 fr=$2 fw=$3
  env "${e[@]}" "$app" >/dev/null 2>&1 &
  local app_pid=$! t0
  t0=$(now_us)
  while (( $(now_us) - t0 < 10 * 1000000 )); do sleep 0.2; done
  env "${e[@]}" "$bare" --size "$size" --redraw $((idle + 4)) >/dev/null 2>&1 &
  local redraw_pid=$!
  env "${e[@]}" "$bare" --size "$size" --wait $((idle + 4)) >/dev/null 2>&1 &
  local wait_pid=$!
  while (( $(now_us) - t0 < 12 * 1000000 )); do sleep 0.2; done
  local a0 r0 w0 a1 r1 w1 t1 t2
  t1=$(now_us); a0=$(cpu_ns "$app_pid"); r0=$(cpu_ns "$redraw_pid"); w0=$(cpu_ns "$wait_pid")
  while (( $(now_us) - t1 < idle * 1000000 )); do sleep 0.2; done
  a1=$(cpu_ns "$app_pid"); r1=$(cpu_ns "$redraw_pid"); w1=$(cpu_ns "$wait_pid"); t2=$(now_us)
  kill -TERM "$app_pid" "$redraw_pid" "$wait_pid" 2>/dev/null || true
  wait "$app_pid" "$redraw_pid" "$wait_pid" 2>/dev/null || true
  local us=$((t2 - t1))
  awk -v c=$((a1 - a0)) -v us="$us" 'BEGIN { printf "%.3f\n", 100 * c / 1000 / us }' >>"$fa"
  awk -v c=$((r1 - r0)) -v us="$us" 'BEGIN { printf "%.3f\n", 100 * c / 1000 / us }' >>"$fr"
  awk -v c=$((w1 - w0)) -v us="$us" 'BEGIN { printf "%.3f\n", 100 * c / 1000 / us }' >>"$fw"
}
for choice in software default; do
  # shellcheck disable=SC2046
  e=($(env_for "$choice"))
  fa="$work/idle-app-$choice" fr="$work/idle-redraw-$choice" fw="$work/idle-wait-$choice"
  : >"$fa"
  : >"$fr"
  : >"$fw"
  for ((i = 0; i < pairs; ++i)); do idle_round "$fa" "$fr" "$fw" "${e[@]}"; done
  ratios "$fa" "$fr" >"$work/idle-ratio-$choice"
  row "CPU of an idle window on the translator screen, $idle s per pair, $choice renderer" \
    "$(spread "$fa" "%.2f") % of a core" \
    "bare_sdl redrawing at 60 fps $(spread "$fr" "%.2f") %; waiting for events $(spread "$fw" "%.2f") %" \
    "$(spread "$work/idle-ratio-$choice" "%.2f") x the 60-fps loop, $pairs pairs" "at most 0.5 x" \
    "$(verdict "$(median_of "$work/idle-ratio-$choice")" 0.5)"
done

fi

# ---- record key held (window) ----
if want held; then
# One round: the app with Space held from 11 s beside bare_sdl --redraw;
# each one's percent of a core over `idle` seconds from 12 s.
held_round() {
  local e=("${@:3}") fa=$1 fr=$2
  # No ad and no catalogue: nothing covers the translator screen.
  env "${e[@]}" "$app" --set ads_fill=false --set crosspromo_server=http://127.0.0.1:1 \
    --set URL_COUNTER=http://127.0.0.1:1/ >/dev/null 2>&1 &
  local app_pid=$! t0 w
  t0=$(now_us)
  w=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
  while (( $(now_us) - t0 < 10 * 1000000 )); do sleep 0.2; done
  env "${e[@]}" "$bare" --size "$size" --redraw $((idle + 4)) >/dev/null 2>&1 &
  local redraw_pid=$!
  while (( $(now_us) - t0 < 11 * 1000000 )); do sleep 0.2; done
  [ -n "$w" ] && xdotool windowfocus --sync "$w" keydown space >/dev/null 2>&1
  while (( $(now_us) - t0 < 12 * 1000000 )); do sleep 0.2; done
  local a0 r0 a1 r1 t1 t2
  t1=$(now_us); a0=$(cpu_ns "$app_pid"); r0=$(cpu_ns "$redraw_pid")
  while (( $(now_us) - t1 < idle * 1000000 )); do sleep 0.2; done
  a1=$(cpu_ns "$app_pid"); r1=$(cpu_ns "$redraw_pid"); t2=$(now_us)
  xdotool keyup space >/dev/null 2>&1 || true
  kill -TERM "$app_pid" "$redraw_pid" 2>/dev/null || true
  wait "$app_pid" "$redraw_pid" 2>/dev/null || true
  pct_of $((a1 - a0)) $((t2 - t1)) >>"$fa"
  pct_of $((r1 - r0)) $((t2 - t1)) >>"$fr"
}
# shellcheck disable=SC2046
e=($(env_for software))
fa="$work/held-app" fr="$work/held-redraw"
: >"$fa"
: >"$fr"
for ((i = 0; i < pairs; ++i)); do held_round "$fa" "$fr" "${e[@]}"; done
ratios "$fa" "$fr" >"$work/held-ratio"
row "CPU with the record key held (the visualizer animating), $idle s per pair, software renderer" \
  "$(spread "$fa" "%.2f") % of a core" "bare_sdl redrawing at 60 fps $(spread "$fr" "%.2f") %" \
  "$(spread "$work/held-ratio" "%.2f") x the 60-fps loop, $pairs pairs" "at most 1.0 x" \
  "$(verdict "$(median_of "$work/held-ratio")" 1)"
fi

# ---- panel at rest and scrolling (window, catalogue) ----
if want panel || want scroll; then
  . tools/bench_window_rows.sh
fi

# ---- headless frame and scheduler (Google Benchmark) ----
if want headless; then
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

fi

# ---- the catalogue: whole processes ----
if want catalogue; then
start_server 1000
printf 'at 0.5 quit\n' >"$work/fill.scn"
# shellcheck disable=SC2207
sets=($(catalogue_sets 1000))
root=$(server_fact 1000 root)
base=$(server_fact 1000 https)
/usr/bin/python3 - "$root$(server_fact 1000 catalogue)" "$base$(server_fact 1000 catalogue)" "$work/curl" >"$work/curl.cfg" <<'PY'
import json, sys
items = json.load(open(sys.argv[1]))["Items"]
print('url = "%s"\noutput = "%s/catalogue.json"' % (sys.argv[2], sys.argv[3]))
for i, item in enumerate(items):
    print('url = "%s"\noutput = "%s/%d.png"' % (item["icon"], sys.argv[3], i))
PY
fill_app() { rm -rf "$work/fill-data"; "$app" --headless --script "$work/fill.scn" --data-dir "$work/fill-data" "${sets[@]}" --set net_latency=0; }
fill_curl() {
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  curl --parallel --parallel-max 50 --no-progress-meter -f --cacert "$(server_fact 1000 ca_file)" -K "$work/curl.cfg"
}
fill_app >/dev/null 2>&1  # warm-up of both, and a check that every icon lands
icons=$(find "$work/fill-data/images" -type f 2>/dev/null | wc -l)
[ "$icons" -ge 1000 ] || { echo "bench_startup: the app cached $icons of 1000 icons" >&2; exit 1; }
fill_curl
fa="$work/fill-app" fc="$work/fill-curl"
: >"$fa"
: >"$fc"
for ((i = 0; i < pairs; ++i)); do
  if ((i % 2 == 0)); then
    timed "$fa" fill_app
    timed "$fc" fill_curl
  else
    timed "$fc" fill_curl
    timed "$fa" fill_app
  fi
done
ratios "$fa" "$fc" >"$work/fill-ratio"
row "1,000 icons into an empty data folder over HTTPS, whole process (\`cattranslator --headless\`, start to exit)" \
  "$(spread "$fa" "%.0f") ms" "curl --parallel --parallel-max 50, whole process, $(spread "$fc" "%.0f") ms" \
  "$(spread "$work/fill-ratio" "%.2f") x, $pairs pairs" "at most 1.25 x" "$(verdict "$(median_of "$work/fill-ratio")" 1.25)"
"$crosspromo_bench" --apps 1000 --rounds 5 >"$work/in-process" 2>&1 || true
in_https=$(awk -F'|' '$2 ~ /https/ { for (k = 3; k <= 6; ++k) gsub(/^ +| +$/, "", $k); print $3 "|" $5 "|" $6 }' "$work/in-process" | head -1)
if [ -n "$in_https" ]; then
  row "the same in the app's process (\`crosspromo_bench\`: app start to every icon cached)" \
    "$(echo "$in_https" | cut -d'|' -f1)" "curl --parallel --parallel-max 50 $(echo "$in_https" | cut -d'|' -f2)" \
    "$(echo "$in_https" | cut -d'|' -f3) x, median of 5 rounds" "at most 1.25 x" \
    "$(verdict "$(echo "$in_https" | cut -d'|' -f3)" 1.25)"
fi

fi

# ---- how cost grows with the catalogue ----
if want growth; then
cat >"$work/panel.scn" <<'SCN'
set ads_fill false
at 10.2 tap Canvas/Crosspromotion/interstitial/CloseButton
at 11 tap Canvas/MainScreen/SettingsButton
at 11.5 tap Canvas/SettingsMenu/Panel/Scroll/Content/MoreAppsButton
at 20 quit
SCN
start_server 100
start_server 1000
start_server 10000
for n in 100 1000 10000; do : >"$work/grow-$n"; : >"$work/grow-rss-$n"; done
grow_run() {  # entries -> appends CPU seconds and peak MiB
  # shellcheck disable=SC2207
  local s=($(catalogue_sets "$1"))
  rm -rf "$work/grow-data"
  /usr/bin/time -f '%U %S %M' -o "$work/grow.one" "$app" --headless --script "$work/panel.scn" \
    --data-dir "$work/grow-data" "${s[@]}" >/dev/null 2>&1 || { echo "bench_startup: the panel run failed ($1 entries)" >&2; exit 1; }
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/grow.one" | tail -1 >>"$work/grow-$1"
  awk '{ printf "%.1f\n", $3 / 1024 }' "$work/grow.one" | tail -1 >>"$work/grow-rss-$1"
}
for ((i = 0; i < 3; ++i)); do for n in 100 1000 10000; do grow_run "$n"; done; done
grow_table="$work/grow-table"
{
  echo "| entries | CPU of the run | per entry above 100 | peak memory | against 1,000 |"
  echo "| --- | --- | --- | --- | --- |"
  m100=$(median_of "$work/grow-100")
  m1000=$(median_of "$work/grow-1000")
  for n in 100 1000 10000; do
    m=$(median_of "$work/grow-$n")
    per=$(awk -v m="$m" -v b="$m100" -v n="$n" 'BEGIN { if (n > 100) printf "%.2f ms", 1000 * (m - b) / (n - 100); else print "-" }')
    against=$(awk -v m="$m" -v t="$m1000" 'BEGIN { printf "%.2f x", m / t }')
    echo "| $n | $(spread "$work/grow-$n" "%.2f") s | $per | $(spread "$work/grow-rss-$n" "%.1f") MiB | $against |"
  done
} >"$grow_table"
ratio10=$(awk -v a="$(median_of "$work/grow-10000")" -v b="$(median_of "$work/grow-1000")" 'BEGIN { printf "%.2f", a / b }')
row "headless run, 20 virtual s with the more-apps panel open: 10,000 entries against 1,000" \
  "$(spread "$work/grow-10000" "%.2f") s CPU" "1,000 entries $(spread "$work/grow-1000" "%.2f") s" \
  "$ratio10 x for 10 x the entries, 3 runs each" "at most 10 x" "$(verdict "$ratio10" 10)"
fi

echo "Figures: median (min to max). Ratios are per pair, app over reference."
echo
echo "| figure | app | reference, same run | ratio | target | |"
echo "| --- | --- | --- | --- | --- | --- |"
cat "$rows"
if want growth; then
  echo
  echo "Cost and the catalogue (the headless panel run above; median (min to max) of 3 runs, CPU is user + system):"
  echo
  cat "$grow_table"
fi
want startup || exit 0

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

# ---- detail: --version, which opens none of the window's libraries ----
v="$work/version-app" t="$work/version-true"
: >"$v"
: >"$t"
for ((i = 0; i < runs; ++i)); do
  timed "$v" "$app" --version
  timed "$t" /bin/true
done
echo "\`cattranslator --version\`: $(spread "$v" "%.1f") ms against /bin/true $(spread "$t" "%.1f") ms, $runs runs each."

# ---- detail: the first start, with no picture cache yet ----
pictures="$XDG_CACHE_HOME/cattranslator/pictures"
f="$work/first-app" g="$work/first-bare"
: >"$f"
: >"$g"
# shellcheck disable=SC2046
first_cmd=(env $(env_for software) "$app" --quit-after-frames 1)
# shellcheck disable=SC2046
first_bare=(env $(env_for software) "$bare" --size "$size")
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
