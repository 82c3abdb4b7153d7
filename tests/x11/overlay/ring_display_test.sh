#!/bin/bash
# A guide step pointed at a control on the second monitor: the program with
# its built pages, a probe window with a Save button on the right-hand
# monitor, and a scripted guide reply naming Save. The point event carries
# Save's box, and a screenshot shows the overlay's ring around it.
#   with_display.sh --two-monitors ring_display_test.sh <program> <stand-in server> <probe window> <build folder>
set -u

program=$1 standin=$2 probe_window=$3 build=$4

source "$(dirname "$0")/../display_session.sh"

guide_script "Where is Save?" Save
start_standin "$standin" "$work/script.json"
use_test_folders "$build"

# The probe on the second monitor, once the window manager has put it there.
start_probe "$probe_window"
xdotool windowmove "$probe" 2300 200
probe_moved() {
  xdotool getwindowgeometry --shell "$probe" 2>/dev/null |
    awk -F= '/^X=/ {x = $2} /^Y=/ {y = $2} END {exit !(x >= 2300 && y >= 200)}'
}
wait_for 10 probe_moved || fail "the probe window was not moved to the second monitor"

start_program_home "$program"

# The probe becomes the user's window, then the question goes in the panel.
track_probe
asked() { grep -qF 'Where is Save?' "$work/standin/requests.jsonl" 2>/dev/null; }
ask_panel 'Where is Save?' asked || fail "the question did not reach the server"

pointed() { [ -n "$(last_point)" ]; }
wait_for 60 pointed || fail "no point event with a box"
read -r x y w h < <(point_box)
[ -n "${x:-}" ] || fail "unreadable point: $(last_point)"
last_point | grep -qF '"how":"element","label":"Click Save."' || fail "the point is not the step's: $(last_point)"
# Save lies in the probe window on the second monitor.
awk -v x="$x" -v y="$y" 'BEGIN { exit !(x >= 2300 && x < 3200 && y >= 200 && y < 600) }' ||
  fail "the box is not in the probe window: $x $y $w $h"

# The ring: a 4-pixel border 5 pixels outside the box, #4DB8FF. The event
# log has the point once it is sent; the page draws the ring and the
# compositor shows it some time later, so the screen is read until it does.
# Sampled left, top and bottom-left: the mascot stands right of the ring.
ring_at() {
  local c
  c=$(convert "$work/ring.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null)
  case "$c" in
    "srgb(77,184,255)" | "#4DB8FF"*) return 0 ;;
    *) echo "pixel $1,$2 is $c" >"$work/ring.why"; return 1 ;;
  esac
}
px() { awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" "BEGIN { printf \"%d %d\", $1 }"; }
ringed() {
  read -r x y w h < <(point_box)
  import -window root "$work/ring.png" 2>/dev/null &&
    ring_at $(px 'x - 3, y + h / 2') && ring_at $(px 'x + w / 2, y - 3') && ring_at $(px 'x + 8, y + h + 2')
}
wait_for 30 ringed || { cp "$work/ring.png" "$build/display/ring.png"; fail "no ring around Save at $x $y $w $h: $(cat "$work/ring.why")"; }
cp "$work/ring.png" "$build/display/ring.png"
kill -0 "$pid" || fail "the program ended"
echo "ok - the guide points at Save on the second monitor and its overlay rings it"
