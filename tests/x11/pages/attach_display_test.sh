#!/bin/bash
# The panel's Attach button on a small screen (1280 x 720, the panel at its
# right edge): the file dialog, its window frame included, lies inside the
# screen, when first opened and again when it opens at the size it
# remembered.
#   with_display.sh attach_display_test.sh <program> <stand-in server> <build folder>
set -u

program=$1 standin=$2 build=$3

source "$(dirname "$0")/../display_session.sh"

screen_size 1280 720 || fail "the screen did not take 1280 x 720"

start_standin "$standin"
use_test_folders "$build"
start_program_home "$program"

dialog_shown() { dialog=$(window_named 'Select Files'); }
# The frame's left, right, top and bottom widths, as the window manager gives them.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)$/\1 \2 \3 \4/p'
}
on_screen() {
  local x y w h l r t b
  read -r x y w h < <(window_geometry "$dialog") && read -r l r t b < <(frame_extents "$dialog") || return 1
  placed="$((x - l)),$((y - t)) to $((x + w + r)),$((y + h + b))"
  ((x - l >= 0 && y - t >= 0 && x + w + r <= 1280 && y + h + b <= 720))
}
closed() { ! window_named 'Select Files' >/dev/null; }
# Escape closes it; a test that fails leaves no dialog for the program's exit to wait on.
close_dialog() {
  xdotool key Escape
  wait_for 10 closed
}
# Attach sits four stops before the message box in the tab order; the keys
# go once the box has the keyboard.
open_dialog() {
  focus_box || fail "the message box did not take the keyboard"
  xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space
  wait_for 20 dialog_shown || fail "the Attach button opened no file dialog"
  # Placed once mapped: the first geometry may be GTK's own.
  wait_for 10 on_screen || {
    import -window root "$build/display/attach-dialog.png" 2>/dev/null
    close_dialog
    fail "the file dialog lies at $placed, outside the 1280 x 720 screen"
  }
}

for ((n = 0; n < 2; n++)); do
  open_dialog
  close_dialog || fail "Escape did not close the file dialog"
done
echo "ok - the Attach dialog lies inside a 1280 x 720 screen, each time it opens"
