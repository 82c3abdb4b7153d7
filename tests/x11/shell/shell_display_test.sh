#!/bin/bash
# The desktop shell on a virtual display: the panel appears where and as
# large as it should, its page reaches the commands and hears the events,
# the hotkeys work (Ctrl+Alt+H puts the panel away and brings it back), a
# hotkey held by another program is reported, and quit ends the program
# with code 0.
#   with_display.sh shell_display_test.sh <program> <probe> <build folder>
set -u

program=$1 probe=$2 build=$3

source "$(dirname "$0")/../display_session.sh"
# Another program holds Ctrl+Alt+V before ours starts.
"$probe" grab ctrl+alt+V >"$work/probe.out" 2>&1 &
children+=($!)
wait_for 30 grep -q grabbed "$work/probe.out" || fail "the probe could not grab ctrl+alt+V"

mkdir -p "$work/config" "$work/data"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" MENTOVO_EVENT_LOG="$work/events.jsonl" \
  "$program" >"$work/program.log" 2>&1 &
pid=$!
children+=($pid)

wait_for 60 panel_shown || fail "the panel window did not appear"

# Looked up again each time: a window first shown and then placed may be
# unmapped in between.
geometry_ok() {
  win=$(panel)
  [ -n "$win" ] && xdotool getwindowgeometry --shell "$win" >"$work/geometry" 2>/dev/null &&
    grep -qx 'X=1480' "$work/geometry" && grep -qx 'Y=376' "$work/geometry" &&
    grep -qx 'WIDTH=420' "$work/geometry" && grep -qx 'HEIGHT=640' "$work/geometry"
}
wait_for 20 geometry_ok || fail "panel geometry: $(tr '\n' ' ' <"$work/geometry")"

has_event '{"taken":["ctrl+alt+V"],"type":"hotkeys"}' || fail "hotkeys event without ctrl+alt+V"
wait_for 60 has_event '"type":"bridge_check"' || fail "the page did not report its bridge check"
has_event '"get_config":{"ok":true,"value":{"brainBreaks":' || fail "get_config gave no settings"
has_event '"misspelt":{"error":"Command Get_config not found","ok":false}' ||
  fail "misspelt command reply"
has_event 'command report_error missing required key place","ok":false}' ||
  fail "missing argument reply"
has_event '"page_sees_channel":false' || fail "the page's own scripts can reach the command channel"
has_event '"navigation":{"href":"mentovo://app/panel.html","refused":true}' ||
  fail "a navigation to an https page was not refused"

mkdir -p "$build/display"
"$probe" screenshot "$build/display/panel.png" || fail "screenshot"

hidden() { xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
shown_again() { ! xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
# Hiding everything puts the panel away too; the second press brings it back
# with the rest, not only the pointer's overlays.
xdotool key ctrl+alt+h
wait_for 20 hidden || fail "ctrl+alt+h did not put the panel away"
xdotool key ctrl+alt+h
wait_for 20 shown_again || fail "ctrl+alt+h pressed again did not bring the panel back"
xdotool key ctrl+alt+n
wait_for 20 hidden || fail "ctrl+alt+n did not minimise the panel"
xdotool key ctrl+alt+n
wait_for 20 shown_again || fail "ctrl+alt+n did not bring the panel back"
wait_for 20 has_event '{"type":"focus"}' || fail "no focus event"

# Holding a talk key gives one press and one release, auto-repeat or not:
# held a second past the reported press, the key repeats.
xdotool keydown ctrl+alt+space
wait_for 20 has_event '{"down":true,"type":"ptt"}' || fail "no ptt press"
xdotool sleep 1 keyup space alt ctrl
wait_for 20 has_event '{"down":false,"type":"ptt"}' || fail "no ptt release"
[ "$(count_event '{"down":true,"type":"ptt"}')" = 1 ] || fail "ptt press count"
[ "$(count_event '{"down":false,"type":"ptt"}')" = 1 ] || fail "ptt release count"

# A release counts by key: letting go of Ctrl and Alt first still ends it.
xdotool keydown ctrl+alt+d
wait_for 20 has_event '{"down":true,"type":"dictate"}' || fail "no dictate press"
xdotool keyup ctrl
xdotool keyup alt
xdotool keyup d
wait_for 20 has_event '{"down":false,"type":"dictate"}' || fail "no dictate release"
[ "$(count_event '{"down":true,"type":"dictate"}')" = 1 ] || fail "dictate press count"

# The page focuses its Quit button on "focus"; Return presses it. The page
# reports nothing of its focus, so Return is pressed until the program ends.
ended() { ! kill -0 "$pid" 2>/dev/null; }
press_until 8 Return ended || fail "quit did not end the program"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "display.shell: ok (screenshot in $build/display/panel.png)"
