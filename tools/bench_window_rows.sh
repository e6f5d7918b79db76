# Sourced by tools/bench_startup.sh (it needs that script's helpers and
# variables): the window rows over the maker server's catalogue, measured
# as the idle row is, by paired schedstat CPU of two apps running side by
# side, each on its own Xvfb (so that each has its own X pointer).
#
#   panel   the more-apps panel open over 1,000 entries, nothing moving,
#           against the app at rest on the translator screen
#   scroll  the featured row dragged back and forth with 100 entries
#           against the same with 1,000
#
# In both the two apps change displays (and which starts first) from round
# to round.
#
# The panel is opened as a hand opens it: X pointer clicks (xdotool) on the
# settings button and the "More apps" row, from 10 s (after the loading
# screen). A click where the house interstitial's close control sits comes
# first: it closes that interstitial when it shows, and otherwise lands on
# the settings button, which the next click then finds covered by the
# settings menu's dimmer (a press there does nothing). The drag is the
# pointer held down and moved 10 pixels every 16 ms across the featured
# row, a stroke right, a stroke left, from 13.5 s to the end of the sample.
# Both apps run the software renderer with every icon of the catalogue
# fetched (catalogue_sets raises media_cache_max_files above the entries,
# so no retry of the catalogue falls in a sample) and no ad fill. Each app
# keeps its data folder from round to round, as a returning user's, after
# a warm-up round that also checks, from a recording of the session, that
# the clicks opened the panel.

win_w=${size%x*}
win_h=${size#*x}
# A canvas point (1080 x 1920 units, fitted into the window) in window pixels.
to_window() {
  awk -v w="$win_w" -v h="$win_h" -v x="$1" -v y="$2" 'BEGIN {
    s = w / 1080; if (h / 1920 < s) s = h / 1920
    printf "%d %d\n", (w - 1080 * s) / 2 + x * s, (h - 1920 * s) / 2 + y * s }'
}

# Starts the app on a display with its own XDG folders under `home`, the
# catalogue of `entries`; sets launched_pid. Extra arguments follow.
window_app() {
  local d=$1 home=$2 entries=$3
  shift 3
  # shellcheck disable=SC2207
  local s=($(catalogue_sets "$entries"))
  mkdir -p "$home"
  env DISPLAY=":$d" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" CATTRANSLATOR_RENDERER=software \
    "$app" "${s[@]}" --set ads_fill=false "$@" >/dev/null 2>&1 &
  launched_pid=$!
}

# The app's window on a display, waited for up to 20 s.
window_of() {
  DISPLAY=":$1" timeout 20 xdotool search --sync --onlyvisible --pid "$2" 2>/dev/null | head -1
}

wait_until() {  # microsecond start, seconds after it
  local t0=$1 until_us
  until_us=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }')
  while (($(now_us) - t0 < until_us)); do sleep 0.05; done
}

click_canvas() {  # display window canvas-x canvas-y
  local x y
  read -r x y < <(to_window "$3" "$4")
  DISPLAY=":$1" xdotool mousemove --window "$2" "$x" "$y" click 1
}

# From 10 s: the house interstitial's close control (760, 90, in the top
# bar's middle; on the screen below it a title that takes no tap), the
# settings button (984, 118), the "More apps" row (540, 1186).
open_panel() {  # start, then pairs of display and window
  local t0=$1
  shift
  local k
  wait_until "$t0" 10.2
  for ((k = 1; k < $#; k += 2)); do click_canvas "${@:k:1}" "${@:k+1:1}" 760 90; done
  wait_until "$t0" 11
  for ((k = 1; k < $#; k += 2)); do click_canvas "${@:k:1}" "${@:k+1:1}" 984 118; done
  wait_until "$t0" 11.8
  for ((k = 1; k < $#; k += 2)); do click_canvas "${@:k:1}" "${@:k+1:1}" 540 1186; done
}

# Back and forth strokes over the featured row (canvas y 690, x 216 to
# 864) for about `seconds`, started in the background; sets dragger_pid.
drag_row() {  # display window seconds
  local w=$2 left right y step dx k i
  read -r left y < <(to_window 216 690)
  read -r right _ < <(to_window 864 690)
  step=$(((right - left) / 27))
  local strokes=$(($3 * 1000 / 450 + 2))
  local a=()
  for ((k = 0; k < strokes; ++k)); do
    if ((k % 2 == 0)); then
      a+=(mousemove --window "$w" "$left" "$y" mousedown 1)
      dx=$step
    else
      a+=(mousemove --window "$w" "$right" "$y" mousedown 1)
      dx=$((-step))
    fi
    for ((i = 0; i < 27; ++i)); do a+=(mousemove_relative -- "$dx" 0 sleep 0.016); done
    a+=(mouseup 1)
  done
  DISPLAY=":$1" xdotool "${a[@]}" >/dev/null 2>&1 &
  dragger_pid=$!
}

# One round: app A on the first display and app B on the second, each
# started with its entries and home; `open` names which get the clicks
# (a, b or ab) and `drag` which get dragged; `record` a recording of
# app A's session, or -. Appends each one's percent of a core over `idle`
# seconds from 14 s to fa and fb.
window_round() {
  local fa=$1 fb=$2 na=$3 ha=$4 nb=$5 hb=$6 open=$7 drag=$8 record=$9
  local extra=()
  [ "$record" = - ] || extra=(--record "$record")
  window_app "$display" "$ha" "$na" "${extra[@]}"
  local pa=$launched_pid
  window_app "$display2" "$hb" "$nb"
  local pb=$launched_pid t0
  t0=$(now_us)
  local wa wb
  wa=$(window_of "$display" "$pa")
  wb=$(window_of "$display2" "$pb")
  if [ -z "$wa" ] || [ -z "$wb" ]; then
    kill -TERM "$pa" "$pb" 2>/dev/null || true
    echo "bench_startup: an app's window did not show" >&2
    exit 1
  fi
  local targets=()
  [[ $open == *a* ]] && targets+=("$display" "$wa")
  [[ $open == *b* ]] && targets+=("$display2" "$wb")
  open_panel "$t0" "${targets[@]}"
  local draggers=()
  wait_until "$t0" 13.5
  if [[ $drag == *a* ]]; then drag_row "$display" "$wa" $((idle + 2)); draggers+=("$dragger_pid"); fi
  if [[ $drag == *b* ]]; then drag_row "$display2" "$wb" $((idle + 2)); draggers+=("$dragger_pid"); fi
  wait_until "$t0" 14
  local a0 b0 a1 b1 t1 t2
  t1=$(now_us); a0=$(cpu_ns "$pa"); b0=$(cpu_ns "$pb")
  while (($(now_us) - t1 < idle * 1000000)); do sleep 0.2; done
  a1=$(cpu_ns "$pa"); b1=$(cpu_ns "$pb"); t2=$(now_us)
  local d
  for d in "${draggers[@]}"; do
    kill "$d" 2>/dev/null || true
    wait "$d" 2>/dev/null || true
  done
  kill -TERM "$pa" "$pb" 2>/dev/null || true
  wait "$pa" "$pb" 2>/dev/null || true
  # A drag cut off with the button down leaves it down on that display.
  for d in "$display" "$display2"; do DISPLAY=":$d" xdotool mouseup 1 >/dev/null 2>&1 || true; done
  pct_of $((a1 - a0)) $((t2 - t1)) >>"$fa"
  pct_of $((b1 - b0)) $((t2 - t1)) >>"$fb"
}

# The warm-up round's recording of app A shows the panel opened (the
# settings menu shown, then the "More apps" row's click sliding the ribbon
# away a second time) and, when dragged, the pointer going down on the row
# again and again.
check_recording() {  # recording, whether dragged
  local log="${1%.scn}-files/window.log" menu slides downs
  menu=$(grep -c ' trace show BellwickManager.SettingsMenu' "$log" 2>/dev/null || true)
  slides=$(grep -c ' trace tween backwards Canvas/CP_Ribbon' "$log" 2>/dev/null || true)
  downs=$(grep -c ' pointer down ' "$1" 2>/dev/null || true)
  if [ "${menu:-0}" -lt 1 ] || [ "${slides:-0}" -lt 2 ] || { [ "$2" = 1 ] && [ "${downs:-0}" -lt 6 ]; }; then
    echo "bench_startup: the clicks did not open the more-apps panel or drag its row (see $log)" >&2
    exit 1
  fi
}

start_server 100
start_server 1000

if want panel; then
  fa="$work/panel-open" fb="$work/panel-rest"
  window_round /dev/null /dev/null 1000 "$work/home-panel" 1000 "$work/home-rest" a - "$work/panel-check.scn"
  check_recording "$work/panel-check.scn" 0
  : >"$fa"
  : >"$fb"
  for ((i = 0; i < pairs; ++i)); do
    # The two apps change displays (and which starts first) from round to
    # round, as the scroll row's do.
    if ((i % 2 == 0)); then
      window_round "$fa" "$fb" 1000 "$work/home-panel" 1000 "$work/home-rest" a - -
    else
      window_round "$fb" "$fa" 1000 "$work/home-rest" 1000 "$work/home-panel" b - -
    fi
  done
  ratios "$fa" "$fb" >"$work/panel-ratio"
  row "CPU of the more-apps panel open over 1,000 entries, nothing moving, $idle s per pair, software renderer" \
    "$(spread "$fa" "%.2f") % of a core" "the app at rest on the translator screen $(spread "$fb" "%.2f") %" \
    "$(spread "$work/panel-ratio" "%.2f") x, $pairs pairs" "at most 1 x" "$(verdict "$(median_of "$work/panel-ratio")" 1)"
fi

if want scroll; then
  f100="$work/scroll-100" f1000="$work/scroll-1000"
  window_round /dev/null /dev/null 100 "$work/home-100" 1000 "$work/home-1000" ab ab "$work/scroll-check.scn"
  check_recording "$work/scroll-check.scn" 1
  rm -rf "$work/scroll-check.scn" "$work/scroll-check-files"
  : >"$f100"
  : >"$f1000"
  for ((i = 0; i < pairs; ++i)); do
    # The two catalogues change displays from round to round.
    if ((i % 2 == 0)); then
      window_round "$f100" "$f1000" 100 "$work/home-100" 1000 "$work/home-1000" ab ab -
    else
      window_round "$f1000" "$f100" 1000 "$work/home-1000" 100 "$work/home-100" ab ab -
    fi
  done
  ratios "$f1000" "$f100" >"$work/scroll-ratio"
  row "CPU while dragging the featured row back and forth, 1,000 entries against 100, $idle s per pair, software renderer" \
    "$(spread "$f1000" "%.2f") % of a core" "100 entries $(spread "$f100" "%.2f") %" \
    "$(spread "$work/scroll-ratio" "%.2f") x, $pairs pairs" "at most 2 x" "$(verdict "$(median_of "$work/scroll-ratio")" 2)"
fi
