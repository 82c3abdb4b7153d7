#!/bin/bash
# The real panel's Settings view: opened from the header's Settings button,
# General chosen with End in the tab bar, and twelve Tabs from there reach
# Quit (the page test checks the same keys), which ends the program with 0.
#   with_display.sh settings_display_test.sh <program> <stand-in server> <build folder>
set -u

program=$1 standin=$2 build=$3

source "$(dirname "$0")/../display_session.sh"
start_standin "$standin"
use_test_folders "$build"

"$program" >>"$work/program.log" 2>&1 &
pid=$!
children+=($pid)
ended() { ! kill -0 "$pid" 2>/dev/null; }
memory_reads() { grep -F '"path":"/memory"' "$work/standin/requests.jsonl" 2>/dev/null | grep -cF '"action":"get"'; }
startup_read() { (($(memory_reads) >= 1)); }
view_read() { (($(memory_reads) > before)); }

wait_for 60 panel_shown || fail "the panel window did not appear"
press_until 10 Escape config_has '"intro_seen": true' || fail "the intro did not end through the program"
end_tour || fail "the panel did not settle after the tour"
# The start-up task reads the memory once; only a read after it is the view's.
wait_for 60 startup_read || fail "the start-up task did not read the memory"

# The Settings button is the fourth of the header's 27 px buttons from the
# right edge (8 px padding), in the middle of the 46 px header. The opened
# view reads the memory it lists in the same run of the page's script that
# focuses its chosen tab, so its read says the tab bar has the keyboard.
# Keys must wait for it: the web view queues keys apart from the mouse, and
# a key sent with the click can reach the page before the click does.
# Clicked again only when no view read follows, as the button toggles the
# view; Escape first ends a tour that opened late and would take the click.
for ((n = 0; n < 3; n++)); do
  before=$(memory_reads)
  id=$(panel) && read -r x y w h < <(panel_geometry) || continue
  timeout 10 xdotool windowactivate --sync "$id" key Escape
  xdotool mousemove $((x + w - 102)) $((y + 23)) click 1
  wait_for 30 view_read && break
done
view_read || fail "the Settings view did not open"
# End chooses General, whose twelfth stop from the tab bar is Quit.
xdotool key End
for ((t = 0; t < 12; t++)); do xdotool key Tab; done
import -window root "$build/display/settings-general.png" 2>/dev/null
xdotool key Return
wait_for 30 ended
ended || { import -window root "$build/display/settings-failed.png" 2>/dev/null; fail "Quit did not end the program"; }
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "the program ended with code $code"
echo "ok - the Settings view's Quit button ends the program"
