#!/bin/bash
# The pointer swept to and fro, the program with its built pages: the screen
# shows the mascot beside the pointer and no copy of it left behind. Then
# Ctrl+Alt+S with the pointer still: the pen tools show at once.
#   with_display.sh sweep_display_test.sh <program> <stand-in server> <build folder>
set -u

program=$1 standin=$2 build=$3

source "$(dirname "$0")/../display_session.sh"
start_standin "$standin"
use_test_folders "$build"
start_program_home "$program"
read -r panel_x panel_y panel_w panel_h < <(panel_geometry)

# Each position once the program has sent it to the pages.
sent() { has_event "\"event\":\"cursor\",\"label\":\"\",\"payload\":[$1.0,$2.0]"; }
move_to() {
  xdotool mousemove "$1" "$2"
  wait_for 10 sent "$1" "$2" || fail "the pointer at $1,$2 was not reported"
}

# Coloured pixels (the desktop is grey) in the box "x0,y0 x1,y1", or with
# "away" in all the screen but that box and the panel.
coloured() {
  local keep
  if [ "$1" = away ]; then
    keep=(-fill black -draw "rectangle $2" -draw "rectangle $panel_x,$panel_y $((panel_x + panel_w)),$((panel_y + panel_h))")
  else
    read -r x0 y0 x1 y1 <<<"${2//,/ }"
    keep=(-crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage)
  fi
  convert "$work/root.png" -colorspace HSL -channel G -separate +channel -threshold 35% "${keep[@]}" \
    -format '%[fx:round(mean*w*h)]' info:
}

# The pointer sweeps right and down in 20 px steps, as fast as the program
# reports it, and back; after each leg of 16 steps the screen is read. The
# mascot (32 px, right of and below the pointer) must be there, and nothing
# left more than 250 px behind: on a transparent page copies of a moving
# drawing otherwise stay as long as it moves.
px=300 py=300 dir=1
one_clean_leg() {
  local here away n
  for ((n = 0; n < 16; n++)); do
    px=$((px + dir * 20)) py=$((py + dir * 10))
    move_to "$px" "$py"
  done
  dir=$((-dir))
  import -window root "$work/root.png" 2>/dev/null || return 1
  here=$(coloured near "$((px - 60)),$((py - 60)) $((px + 100)),$((py + 100))")
  away=$(coloured away "$((px - 250)),$((py - 250)) $((px + 250)),$((py + 250))")
  echo "beside the pointer $here, elsewhere $away" >"$work/seen"
  ((here > 300 && away == 0))
}
if ! wait_for 60 one_clean_leg; then
  cp "$work/root.png" "$build/display/sweep-stale.png"
  fail "copies of the mascot stay behind a moving pointer: $(cat "$work/seen")"
fi
cp "$work/root.png" "$build/display/sweep.png"

pen_tools_shown && fail "the pen tools show before Ctrl+Alt+S"
xdotool key ctrl+alt+s
wait_for 10 has_event '"on":true,"type":"pen"' || fail "Ctrl+Alt+S did not turn the pen on"
wait_for 10 pen_tools_shown || { import -window root "$build/display/pen-late.png"; fail "the pen tools did not show while the pointer stayed still"; }
echo "PASS"
