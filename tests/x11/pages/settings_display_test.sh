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
# The view's own read of the memory (the start-up task may post there too).
memory_asked() { grep -F '"path":"/memory"' "$work/standin/requests.jsonl" 2>/dev/null | grep -qF '"action":"get"'; }

wait_for 60 panel_shown || fail "the panel window did not appear"
press_until 10 Escape config_has '"intro_seen": true' || fail "the intro did not end through the program"
end_tour || fail "the panel did not settle after the tour"

# The Settings button is the fourth of the header's 27 px buttons from the
# right edge (8 px padding), in the middle of the 46 px header.
for ((n = 0; n < 3; n++)); do
  id=$(panel) && read -r x y w h < <(panel_geometry) || continue
  timeout 10 xdotool windowactivate --sync "$id"
  xdotool mousemove $((x + w - 102)) $((y + 23)) click 1
  # The opened view asks the server for the memory it lists, and focuses its
  # chosen tab; End chooses General.
  wait_for 10 memory_asked || continue
  xdotool key End
  for ((t = 0; t < 12; t++)); do xdotool key Tab; done
  import -window root "$build/display/settings-general.png" 2>/dev/null
  xdotool key Return
  wait_for 15 ended && break
done
ended || { import -window root "$build/display/settings-failed.png" 2>/dev/null; fail "Quit did not end the program"; }
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "the program ended with code $code"
echo "ok - the Settings view's Quit button ends the program"
