#!/bin/bash
# The tray's "Open whiteboard" on the real program with its built pages: the
# studio window opens, its page says it is ready (it asks for the scene it
# should show, which the program answers and the page then draws its board),
# and Escape closes the window. Then a stroke drawn before the tray's Quit is
# there when the program starts again: quitting asks the page to put its
# board on disk and waits for it. So is a stroke drawn before the window
# manager's close (Alt+F4), after which the program goes on. The tray menu is clicked through the menu the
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

# tray_item LABEL: the id of the tray menu's item of that label in $item,
# from the menu layout: "<(3, {'label': <'Open whiteboard'>}, @av [])>". A
# program that just started may publish its menu before its items.
tray_item() {
  local want=$1 layout=''
  has_item() {
    name=$(bus_name) || return 1
    layout=$(gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []' 2>/dev/null)
    item=$(echo "$layout" | grep -o "<([0-9]*, {'label': <'$want'>" | grep -o '[0-9]\+')
    [ -n "$item" ]
  }
  wait_for 20 has_item || fail "no $want item in the tray menu: $layout"
}
tray_event() {
  gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.Event -- "$1" clicked '<int32 0>' 0 >/dev/null ||
    fail "the tray item $1 could not be clicked"
}
tray_click() {
  tray_item "$1"
  tray_event "$item"
}

studio_shown() { studio=$(window_named 'Mentovo Whiteboard'); }
open_studio() {
  tray_click 'Open whiteboard'
  wait_for 60 studio_shown || fail "the studio window did not appear"
}
open_studio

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
board_drawn() {
  wait_for 60 board_colour || { cp "$work/studio.png" "$build/display/studio-failed.png" 2>/dev/null; fail "the studio page did not draw its board: $(cat "$work/studio.why")"; }
}
board_drawn
cp "$work/studio.png" "$build/display/studio.png"

# A page's prompt is a dialog of its own window, titled as the window and
# above the program's other windows (WebKit's own was drawn inside the view,
# under the page's address): a double-click on the board's tab asks for its
# name. The small board may lie over the tab row, so it is moved aside; a
# click while the program takes a look is dropped, so the double-click is
# tried again until the dialog shows. Escape cancels it.
board=$(window_named 'Mentovo Board') && xdotool windowmove "$board" 0 680
read -r sx sy sw sh < <(window_geometry "$studio")
studio_windows() { xdotool search --onlyvisible --name '^Mentovo Whiteboard$' 2>/dev/null | wc -l; }
asked() { (($(studio_windows) == 2)); }
answered() { (($(studio_windows) == 1)); }
for ((n = 0; n < 3; n++)); do
  xdotool mousemove $((sx + 36)) $((sy + 96)) click --repeat 2 --delay 80 1
  wait_for 5 asked && break
done
asked || { import -window root "$build/display/studio-prompt-failed.png" 2>/dev/null; fail "renaming the board showed no dialog of the studio's own"; }
import -window root "$build/display/studio-prompt.png" 2>/dev/null
press_until 3 Escape answered || fail "Escape did not cancel the board's name dialog"
echo "ok - the studio's prompt is a dialog titled as its window, and Escape cancels it"

# The toolbar's "Open a file" (at 291, 54 in the 1500 px wide studio) opens
# a file dialog above the board and the panel, which stay above other
# windows: in the stacking order, bottom to top, the dialog comes after both.
stacked_above() {
  local order dialog_at=-1 i=0 id
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*')
  for id in $order; do
    ((id == files)) && dialog_at=$i
    ((id == $(panel) || id == ${board:-0})) && last_ours=$i
    i=$((i + 1))
  done
  echo "stacking: dialog $dialog_at, panel or board $last_ours" >"$work/stack.why"
  ((dialog_at > last_ours))
}
files_shown() { files=$(window_named 'Select Files'); }
for ((n = 0; n < 3; n++)); do
  xdotool mousemove $((sx + 291)) $((sy + 54)) click 1
  wait_for 5 files_shown && break
done
files_shown || fail "Open a file showed no file dialog"
last_ours=-1
wait_for 10 stacked_above || { import -window root "$build/display/studio-files-failed.png" 2>/dev/null; fail "the file dialog lies under the program's own windows: $(cat "$work/stack.why")"; }
files_gone() { ! window_named 'Select Files' >/dev/null; }
press_until 3 Escape files_gone || fail "Escape did not close the file dialog"
echo "ok - the studio's file dialog lies above the board and the panel"

# Escape closes it (after the board is saved).
xdotool windowactivate --sync "$studio" 2>/dev/null
studio_gone() { ! window_named 'Mentovo Whiteboard' >/dev/null; }
press_until 5 Escape studio_gone || fail "Escape did not close the studio"
kill -0 "$pid" || fail "the program ended"
echo "ok - the tray opens the studio, its page draws the board, and Escape closes it"

# The pen's colour along the stroke's line at y: a thin line of it on the
# dark board (a page not drawn yet is light all over).
stroke_y=160
stroke_shown() {
  import -window "$studio" "$work/stroke.png" 2>/dev/null || return 1
  local n
  n=$(convert "$work/stroke.png" -crop "800x60+150+$((stroke_y - 30))" +repage -fuzz 10% -fill black +opaque '#EEF1FA' \
    -fill white -opaque '#EEF1FA' -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)
  echo "stroke: ${n:-none} pixels" >"$work/stroke.why"
  ((${n:-0} > 1000 && ${n:-0} < 15000))
}
no_stroke() { cp "$work/stroke.png" "$build/display/studio-quit-failed.png" 2>/dev/null; fail "$1: $(cat "$work/stroke.why")"; }

# A pen stroke across the top of the empty board (the pen is the tool a
# board opens with); once it shows, Quit from the tray (its item looked up
# first).
open_studio
board_drawn
tray_item 'Quit Mentovo'
xdotool windowactivate --sync "$studio" 2>/dev/null
draw_stroke() {
  xdotool mousemove --window "$studio" 200 "$stroke_y" mousedown 1
  for x in 300 400 500 600 700 800 900; do xdotool mousemove --window "$studio" "$x" "$stroke_y"; done
  xdotool mouseup 1
  wait_for 20 stroke_shown || no_stroke "the stroke was not drawn"
}
draw_stroke
tray_event "$item"
wait_for 10 has_event '"type":"studio_save"' || fail "quitting did not ask the studio page to save"
program_gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 20 program_gone || fail "the program did not end after Quit"

# Started again, the board holds the stroke.
"$program" >>"$work/program.log" 2>&1 &
pid=$!
children+=($pid)
wait_for 60 panel_shown || fail "the panel window did not appear after the restart"
open_studio
board_drawn
wait_for 60 stroke_shown || no_stroke "the stroke drawn before Quit is gone"
cp "$work/stroke.png" "$build/display/studio-after-quit.png"
echo "ok - a stroke drawn before Quit is on the board when the program starts again"

# A second stroke lower down, then Alt+F4: the page is asked to save again,
# the window goes, the program stays, and the stroke is there on return.
stroke_y=330
saves=$(count_event '"type":"studio_save"')
xdotool windowactivate --sync "$studio" 2>/dev/null
draw_stroke
asked_again() { (($(count_event '"type":"studio_save"') > saves)); }
xdotool windowactivate --sync "$studio" 2>/dev/null
xdotool key alt+F4
wait_for 10 asked_again || fail "Alt+F4 did not ask the studio page to save"
wait_for 20 studio_gone || fail "Alt+F4 did not close the studio"
kill -0 "$pid" || fail "the program ended on Alt+F4"
open_studio
board_drawn
wait_for 60 stroke_shown || no_stroke "the stroke drawn before Alt+F4 is gone"
echo "ok - a stroke drawn before Alt+F4 is on the board when the studio opens again"
