#!/bin/bash
# The tray's "Open whiteboard" on the real program with its built pages: the
# studio window opens, its page says it is ready (it asks for the scene it
# should show, which the program answers and the page then draws its board),
# and Escape closes the window. The tray menu is clicked through the menu the
# program publishes on the session bus, as a tray host would.
#   with_display.sh studio_display_test.sh <program> <stand-in server> <build folder>
set -u

program=$1 standin=$2 build=$3

source "$(dirname "$0")/../display_session.sh"

start_standin "$standin"
use_test_folders "$build"
start_program_home "$program"

# The program's name on the session bus, found by its process id.
bus_name() {
  local n p
  for n in $(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    p=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.GetConnectionUnixProcessID "$n" 2>/dev/null | grep -o '[0-9]\+' | tail -1)
    [ "$p" = "$pid" ] && { echo "$n"; return 0; }
  done
  return 1
}
menu=/org/ayatana/NotificationItem/qev/Menu
menu_published() { name=$(bus_name) && gdbus introspect --session -d "$name" -o "$menu" >/dev/null 2>&1; }
wait_for 20 menu_published || fail "the tray menu is not on the session bus"

# The item's id from the menu layout: "<(3, {'label': <'Open whiteboard'>}, @av [])>".
layout=$(gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')
item=$(echo "$layout" | grep -o "<([0-9]*, {'label': <'Open whiteboard'>" | grep -o '[0-9]\+')
[ -n "$item" ] || fail "no Open whiteboard item in the tray menu: $layout"
gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.Event -- "$item" clicked '<int32 0>' 0 >/dev/null ||
  fail "the tray item could not be clicked"

studio_shown() { studio=$(window_named 'Mentovo Whiteboard'); }
wait_for 60 studio_shown || fail "the studio window did not appear"

# Ready: the page has drawn its ask bar, whose Ask button is the only thing
# in the accent blue; a page that is not there shows none of it.
board_colour() {
  import -window "$studio" "$work/studio.png" 2>/dev/null || return 1
  local n
  n=$(convert "$work/studio.png" -fuzz 8% -fill black +opaque '#4DB8FF' -fill white -opaque '#4DB8FF' \
    -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
  echo "accent: ${n:-none} pixels" >"$work/studio.why"
  ((${n:-0} > 600))
}
wait_for 60 board_colour || { cp "$work/studio.png" "$build/display/studio-failed.png" 2>/dev/null; fail "the studio page did not draw its board: $(cat "$work/studio.why")"; }
cp "$work/studio.png" "$build/display/studio.png"

# Escape closes it (after the board is saved).
xdotool windowactivate --sync "$studio" 2>/dev/null
studio_gone() { ! window_named 'Mentovo Whiteboard' >/dev/null; }
press_until 5 Escape studio_gone || fail "Escape did not close the studio"
kill -0 "$pid" || fail "the program ended"
echo "ok - the tray opens the studio, its page draws the board, and Escape closes it"
