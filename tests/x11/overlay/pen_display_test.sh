#!/bin/bash
# A fresh start with the pointer put down before the program and never moved
# after: once the overlay is shown the mascot stands beside the pointer, and
# Ctrl+Alt+S shows the pen tools, neither waiting for a pointer move.
#   with_display.sh [--picom] pen_display_test.sh <program> <stand-in server> <build folder> <shot name>
set -u

program=$1 standin=$2 build=$3 shot=$4

source "$(dirname "$0")/../display_session.sh"
start_standin "$standin"
use_test_folders "$build"

px=400 py=300
xdotool mousemove --sync "$px" "$py"
start_program_home "$program"
wait_for 60 overlay_at "0 0 1920 1080" || fail "the overlay was not shown"

# Coloured pixels (the desktop is grey) right of and below the pointer, where
# the 32 px mascot stands.
mascot_beside() {
  import -window root -crop 160x160+$((px - 60))+$((py - 60)) +repage "$work/near.png" 2>/dev/null || return 1
  (($(convert "$work/near.png" -colorspace HSL -channel G -separate +channel -threshold 35% \
    -format '%[fx:round(mean*w*h)]' info:) > 300))
}
shoot() { import -window root "$build/display/$shot-$1.png" 2>/dev/null; }

wait_for 20 mascot_beside || { shoot no-mascot; fail "no mascot beside the still pointer"; }
pen_tools_shown && fail "the pen tools show before Ctrl+Alt+S"
xdotool key ctrl+alt+s
wait_for 10 has_event '"on":true,"type":"pen"' || fail "Ctrl+Alt+S did not turn the pen on"
wait_for 10 pen_tools_shown || { shoot late; fail "the pen tools did not show while the pointer stayed still"; }
shoot shown

# The pointer really stayed put: the program reported no other place.
here="\"event\":\"cursor\",\"label\":\"\",\"payload\":[$px.0,$py.0]"
has_event "$here" || fail "the pointer was not at $px,$py"
[ "$(count_event '"event":"cursor"')" = "$(count_event "$here")" ] || fail "the pointer moved during the test"
echo "ok - with a still pointer the mascot and the pen tools show without a move"
