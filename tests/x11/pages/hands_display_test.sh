#!/bin/bash
# Hand control from the panel: the Hands button opens the hand-control
# window with its page (250 x 236, titled "Mentovo Hand control"), and the
# page's own close button turns hand control off again. Skipped (77) by a
# program that has no hand-control command.
#   with_display.sh hands_display_test.sh <program> <stand-in server> <build folder>
set -u

program=$1 standin=$2 build=$3

grep -qaF hand_control "$program" || { echo "skip - this program has no hand control"; exit 77; }

source "$(dirname "$0")/../display_session.sh"

start_standin "$standin"
use_test_folders "$build"
start_program_home "$program"

# The Hands button sits just before the message box in the tab order; the
# keys go once the box has the keyboard.
hands_on() { has_event '"on":true,"type":"handmouse"'; }
focus_box || fail "the message box did not take the keyboard"
xdotool key shift+Tab space
wait_for 30 hands_on || fail "the Hands button did not turn hand control on"

hand_shown() { hand=$(window_named 'Mentovo Hand control'); }
wait_for 30 hand_shown || fail "the hand-control window did not appear"
sized() { read -r hx hy hw hh < <(window_geometry "$hand") && ((hw == 250 && hh == 236)); }
wait_for 10 sized || fail "the hand-control window is $(window_geometry "$hand")"
import -window root "$build/display/hands.png" 2>/dev/null

# Its close button: the header's last, 24 px square inside 8 px of padding.
hands_off() { has_event '"on":false,"type":"handmouse"'; }
close_hands() {
  xdotool mousemove $((hx + hw - 20)) $((hy + 20)) click 1
  wait_for 10 hands_off
}
for ((n = 0; n < 3; n++)); do close_hands && break; done
hands_off || fail "the window's close button did not turn hand control off"
gone() { ! window_named 'Mentovo Hand control' >/dev/null; }
wait_for 10 gone || fail "the hand-control window stayed"
kill -0 "$pid" || fail "the program ended"
echo "ok - the panel's Hands button opens the hand-control window, whose close button ends it"
