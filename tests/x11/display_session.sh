# Shared by the display test scripts, which with_display.sh runs inside its
# desktop session. Gives a work folder removed at exit, the children killed
# at exit, `fail`, `screen_size`, `wait_for`, `press_until`, the program's reports
# (`has_event`, `config_has`), the panel (`panel`, `panel_geometry`,
# `end_tour`, `focus_box`, `ask_panel`), `start_standin`, `use_test_folders`,
# the probe window (`start_probe`, `track_probe`), the program
# (`start_program_home`), its overlays (`overlays`, `overlay_at`,
# `pen_tools_shown`) and guide points (`guide_script`, `last_point`,
# `point_box`).

[ -n "${DISPLAY:-}" ] || { echo "run this test through tests/x11/with_display.sh"; exit 1; }

work=$(mktemp -d)
children=()
cleanup() {
  for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Bash runs the exit trap on a signal only when the signal is trapped.
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
  echo "FAIL: $*"
  [ -f "$work/events.jsonl" ] && { echo "--- events"; tail -40 "$work/events.jsonl"; }
  [ -f "$work/program.log" ] && { echo "--- program"; tail -20 "$work/program.log"; }
  exit 1
}

# screen_size WIDTH HEIGHT: a smaller screen than Xvfb's 1920 x 1080, set
# before the program starts; Xvfb's one output takes it as a new mode.
screen_size() {
  local mode="${1}x$2"
  xrandr --newmode "$mode" 0 "$1" "$1" "$1" "$1" "$2" "$2" "$2" "$2" 2>/dev/null
  xrandr --addmode screen "$mode" && xrandr --output screen --mode "$mode" && xrandr --fb "$mode"
}

# wait_for SECONDS COMMAND...: polls every 100 ms until COMMAND holds or the
# deadline passes; a slow check does not stretch the deadline.
wait_for() {
  local end=$((EPOCHSECONDS + $1))
  shift
  until "$@"; do
    ((EPOCHSECONDS < end)) || return 1
    sleep 0.1
  done
}

# press_until TRIES KEY CHECK...: presses KEY until CHECK holds, giving each
# press 4 s; a page still loading on a busy machine misses an early press.
press_until() {
  local tries=$1 key=$2 n
  shift 2
  for ((n = 0; n < tries; n++)); do
    xdotool key "$key"
    wait_for 4 "$@" && return 0
  done
  return 1
}

# What the program reports: the events it sent to its pages (the program
# under test runs with MENTOVO_EVENT_LOG="$work/events.jsonl") and its settings.
has_event() { grep -qF -- "$1" "$work/events.jsonl" 2>/dev/null; }
count_event() { grep -cF -- "$1" "$work/events.jsonl" 2>/dev/null; }
config_has() { grep -qF -- "$1" "$XDG_CONFIG_HOME/com.karv.mentovo/config.json" 2>/dev/null; }

# window_named TITLE: the shown window of that title. A window that vanishes
# while xdotool walks the tree ends its search empty-handed: asked again.
window_named() {
  local n id
  for ((n = 0; n < 3; n++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
  done
  return 1
}
# The panel window, when shown.
panel() { window_named Mentovo; }
panel_shown() { test -n "$(panel)"; }
# window_geometry ID: "X Y WIDTH HEIGHT" of the window's inside as it is now.
window_geometry() {
  xdotool getwindowgeometry --shell "$1" 2>/dev/null |
    awk -F= '{v[$1] = $2} END {if (v["WIDTH"] == "") exit 1; print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}
# panel_geometry: the same for the panel.
panel_geometry() {
  local id
  id=$(panel)
  [ -n "$id" ] || return 1
  window_geometry "$id"
}

# brightness WINDOW: the window's mean grey level, 0 to 1000.
brightness() {
  import -window "$1" -colorspace gray -format '%[fx:int(mean*1000)]' info: 2>/dev/null
}

# end_tour: the panel's first home view opens a tour whose backdrop dims the
# whole panel, and Escape ends it. The page tells the program nothing of its
# tour, so the test watches the pixels: Escape, then 3 s for the panel's
# brightness to move by a tenth (the tour ending, or opening, or the intro
# giving way to home), and again until a press is followed by no change.
end_tour() {
  local id before level n
  id=$(panel) || return 1
  changed() {
    level=$(brightness "$id") || return 1
    ((level * 10 > before * 11 || level * 10 < before * 9))
  }
  for ((n = 0; n < 8; n++)); do
    before=$(brightness "$id") || return 1
    xdotool key Escape
    wait_for 3 changed || return 0
  done
  return 1
}

# box_focused: the panel's message box has the keyboard. Its border turns
# the accent's blue (#235D81 on the panel's background) only then, and only
# while the panel window is active. Counted in the strip the box lies in,
# 101 to 156 px above the panel's bottom edge: the border alone gives near
# 900 such pixels, the unfocused strip a handful.
box_focused() {
  local id x y w h n
  id=$(panel) && read -r x y w h < <(panel_geometry) || return 1
  n=$(import -window "$id" png:- 2>/dev/null | convert png:- -crop "${w}x80+0+$((h - 169))" +repage \
    -fuzz 2% -fill black +opaque '#235D81' -fill white -opaque '#235D81' -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
  ((${n:-0} >= 400))
}

# focus_box: clicks the panel's message box until it has the keyboard. The
# box lies across the panel's middle, 129 px above its bottom edge, wherever
# the panel is. Escape first ends a tour that opened late and would take the
# click. Keys wait for the box: the web view queues them apart from the
# mouse, so a key sent just after a click can reach the page before it.
focus_box() {
  local n x y w h id
  for ((n = 0; n < 3; n++)); do
    id=$(panel) && read -r x y w h < <(panel_geometry) || continue
    timeout 10 xdotool windowactivate --sync "$id" key Escape
    # No --sync: with the pointer already there, xdotool waits for a move
    # that never comes; the click follows the move in the server's order.
    xdotool mousemove $((x + w / 2)) $((y + h - 129)) click 1
    wait_for 10 box_focused && return 0
  done
  return 1
}

# ask_panel TEXT CHECK...: types a question into the panel's message box,
# then waits for CHECK. Typed once: a second try could ask twice.
ask_panel() {
  local text=$1
  shift
  focus_box || return 1
  xdotool key ctrl+a type --delay 15 "$text"
  xdotool key Return
  wait_for 30 "$@"
}

# start_standin PROGRAM [SCRIPT]: the stand-in server on a free port, with
# its scripted replies; exports MENTOVO_SERVER and SSL_CERT_FILE for the
# program under test.
start_standin() {
  "$1" --port 0 --state-dir "$work/standin" ${2:+--script "$2"} >"$work/standin.out" 2>&1 &
  children+=($!)
  wait_for 30 grep -qs '^listening ' "$work/standin.out" || fail "the stand-in server did not start"
  local line
  line=$(head -1 "$work/standin.out")
  export MENTOVO_SERVER=$(echo "$line" | sed -n 's/^listening \([^ ]*\) ca=.*/\1/p')
  export SSL_CERT_FILE="${line##*ca=}"
}

# use_test_folders: the program's folders, event log and key under the
# work folder; screenshots go to BUILD/display.
use_test_folders() {
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" MENTOVO_EVENT_LOG="$work/events.jsonl"
  # Any key will do for the stand-in server; a keyring started for this
  # session keeps it under the test's own home.
  export HOME="$work/home" MENTOVO_ACCESS_KEY=display-test-key
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$1/display"
}

# start_probe PROGRAM: the probe window, once it is shown; its id in $probe.
start_probe() {
  "$1" >"$work/probe.out" 2>&1 &
  children+=($!)
  wait_for 20 grep -qs '^ready' "$work/probe.out" || fail "the probe window did not start"
  probe_shown() { probe=$(window_named 'Probe Window'); }
  wait_for 10 probe_shown || fail "the probe window is not shown"
}

# start_program_home PROGRAM: the program, its panel past the intro and the
# tour; its pid in $pid.
start_program_home() {
  "$1" >>"$work/program.log" 2>&1 &
  pid=$!
  children+=($pid)
  wait_for 60 panel_shown || fail "the panel window did not appear"
  press_until 10 Escape config_has '"intro_seen": true' || fail "the intro did not end"
  end_tour || fail "the panel did not settle after the tour"
}

# track_probe: the probe becomes the user's window, as the program reports.
track_probe() {
  xdotool windowactivate --sync "$probe"
  wait_for 10 has_event '"title":"Probe Window","type":"target"' || fail "the probe window was not tracked"
}

# The shown windows of ours without a title, as "id x y width height".
overlays() {
  local id info
  for id in $(xdotool search --onlyvisible --classname mentovo 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q '(has no name)' <<<"$info" || continue
    echo "$id $(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")"
  done
}
# overlay_at "X Y WIDTH HEIGHT": an overlay is shown there.
overlay_at() { overlays | grep -q " $1\$"; }

# The pen tools: a dark bar at the top centre of the 1920 px screen, 14 px
# down, on the grey desktop.
pen_tools_shown() {
  import -window root -crop 1920x60+0+0 +repage "$work/tools.png" 2>/dev/null || return 1
  (($(convert "$work/tools.png" -colorspace Gray -threshold 20% -negate -format '%[fx:round(mean*w*h)]' info:) > 4000))
}

# guide_script QUESTION LABEL: the stand-in's script, in $work/script.json,
# answering the question with a guide of one click on the control LABEL.
guide_script() {
  cat >"$work/script.json" <<JSON
[{"path": "/anthropic/v1/messages", "method": "POST", "times": 1,
  "match": {"body_contains": "$1"},
  "reply": {"sse_deltas": ["{\"mode\": \"guide\", \"say\": \"Here it is.\", ",
    "\"steps\": [{\"say\": \"Click $2.\", \"label\": \"$2\", \"kind\": \"click\"}]}"]}}]
JSON
}

# The last point event with a box, and that box as "x y w h".
last_point() { grep -F '"type":"point"' "$work/events.jsonl" 2>/dev/null | grep -F '"rect":{' | tail -1; }
point_box() {
  last_point | sed -n 's/.*"rect":{"h":\([-0-9.e+]*\),"w":\([-0-9.e+]*\),"x":\([-0-9.e+]*\),"y":\([-0-9.e+]*\)}.*/\3 \4 \2 \1/p'
}
