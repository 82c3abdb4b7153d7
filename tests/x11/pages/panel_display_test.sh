#!/bin/bash
# The program with its built panel on a virtual display: the panel comes
# from the embedded table, the intro and tour give way to home, a typed
# question reaches the server and its answer streams back, the panel keeps
# the keyboard through the screen look that hid it, and a click on the panel
# while it is away does not reach the window below; the program is then
# stopped and started again on the same folders and comes back home.
#   with_display.sh panel_display_test.sh <program> <stand-in server> <build folder>
#     <probe window> <click-during-look probe>
set -u

program=$1 standin=$2 build=$3 probe=$4 clicker=$5

source "$(dirname "$0")/../display_session.sh"
start_standin "$standin"
use_test_folders "$build"

start_program() {
  "$program" >>"$work/program.log" 2>&1 &
  pid=$!
  children+=($pid)
}
asked() { grep -q '"path":"/anthropic/v1/messages"' "$work/standin/requests.jsonl" 2>/dev/null &&
  grep '"path":"/anthropic/v1/messages"' "$work/standin/requests.jsonl" | grep -qF 'What is a leaf?'; }

a11y_enabled() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled 2>/dev/null
}
a11y_before=$(a11y_enabled)
start_program
wait_for 60 panel_shown || fail "the panel window did not appear"
# The intro and the tour each end on Escape; the intro's end is stored by
# the program. The page asks for the settings first, so the intro knows it
# has not been seen; an Escape before the page is up is missed and pressed again.
press_until 10 Escape config_has '"intro_seen": true' || fail "the intro did not end through the program"
end_tour || fail "the panel did not settle after the tour"

# The user was working in another application before turning to the panel.
start_probe "$probe"
xdotool mousemove 300 230 click 1
wait_for 10 grep -qs 'released: entry' "$work/probe.out" || fail "the probe's entry was not clicked"

# Another window lies under the panel's message list; the user clicks there
# just as the question's screen look has the panel away.
read -r px py pw ph < <(panel_geometry) || fail "no panel geometry"
"$clicker" "$(panel)" $((px + pw / 2)) $((py + ph / 3)) >"$work/clicker.out" 2>&1 &
children+=($!)
wait_for 10 grep -qs ready "$work/clicker.out" || fail "the window below the panel did not appear"
# It is the user's window now: the look captures it, and so hides the panel
# over it. A loaded window manager may not hand it the focus on its own.
below=$(window_named 'Below the panel') || fail "the window below the panel has no id"
xdotool windowactivate --sync "$below"
wait_for 10 has_event '"title":"Below the panel","type":"target"' || fail "the window below the panel was not tracked"

ask_panel 'What is a leaf?' asked || { import -window root "$build/display/panel-failed.png" 2>/dev/null; fail "the question did not reach the server"; }
wait_for 30 has_event '"type":"say_done"' || fail "no say_done"
wait_for 10 has_event '"type":"done"' || fail "no done"
import -window root "$build/display/panel-answer.png" 2>/dev/null
clicker_done() { [ "$(wc -l <"$work/clicker.out")" -ge 2 ]; }
wait_for 20 clicker_done || fail "the panel was not seen going away for the screen look"
[ "$(cat "$work/clicker.out")" = $'ready\nnot below' ] ||
  fail "a click on the panel during its screen look: $(tr '\n' ' ' <"$work/clicker.out")"

# The screen look unmapped the panel, and the window manager gave the
# keyboard to the probe meanwhile; the panel takes it back, so the next
# question typed goes into the panel's box and not into the probe.
panel_has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(panel)" ]; }
wait_for 10 panel_has_keyboard || fail "the panel lost the keyboard to the window behind it"
wait_for 10 box_focused || fail "the panel's message box lost the keyboard"
asked_again() { grep '"path":"/anthropic/v1/messages"' "$work/standin/requests.jsonl" | grep -qF 'Why is grass green?'; }
xdotool type --delay 15 'Why is grass green?'
xdotool key Return
wait_for 15 asked_again || fail "the next question typed did not reach the panel: $(tail -1 "$work/probe.out")"

# What the page stored reaches the disk for the next start (WebKit may keep
# the text as UTF-16); the page saves a moment after the answer ends.
stored() {
  grep -rqaF 'What is a leaf?' "$XDG_DATA_HOME" ||
    grep -rqaP 'W\x00h\x00a\x00t\x00 \x00i\x00s\x00 \x00a\x00 \x00l\x00e\x00a\x00f' "$XDG_DATA_HOME"
}
wait_for 20 stored || { find "$XDG_DATA_HOME" -type f | head -20; fail "the page's storage was not written to disk"; }

# The stored chats are the user's alone: the folder is made private before
# WebKit writes, and what an older version left open is closed at start.
data_dir="$XDG_DATA_HOME/com.karv.mentovo"
[ "$(stat -c %a "$data_dir")" = 700 ] || fail "the page data folder is $(stat -c %a "$data_dir"), not 700"

# Started again on the same folders, the program comes back home at once.
# Asked to end, as a logout does, it ends cleanly: the desktop's
# accessibility switch it turned on for the look is put back as it was.
kill "$pid"
wait "$pid" 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "the program asked to end ended with $code, not cleanly"
[ "$(a11y_enabled)" = "$a11y_before" ] || fail "the accessibility switch was left $(a11y_enabled), not $a11y_before"
chmod -R go+rX "$data_dir"
touch -d '-1 second' "$work/before-restart"
panel_gone() { ! panel_shown; }
wait_for 20 panel_gone || fail "the panel stayed after the program ended"
: >"$work/events.jsonl"
start_program
wait_for 60 panel_shown || fail "the panel did not come back"
wait_for 20 has_event '"type":"hotkeys"' || fail "the restarted program sent no hotkeys event"
import -window root "$build/display/panel-restarted.png" 2>/dev/null
kill -0 "$pid" || fail "the restarted program ended"
left_open=$(find "$data_dir" ! -newer "$work/before-restart" -perm /077 | head -5)
[ -z "$left_open" ] || fail "page data still open to others after a start: $left_open"
echo "ok - the built panel answers a typed question and comes back after a restart"
