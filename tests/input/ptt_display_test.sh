#!/bin/bash
# Right Ctrl held through XTest on a virtual display: one ptt down after
# 300 ms and one up on release; a tap and Right Ctrl+C give nothing.
#   with_display.sh ptt_display_test.sh <probe> <keyboard-grab>
set -u

probe=$1
grab=$2

source "$(dirname "$0")/../x11/display_session.sh"

"$probe" >"$work/events.jsonl" 2>"$work/program.log" &
children+=($!)
wait_for 20 grep -q '^watching' "$work/events.jsonl" || fail "keys are not watched: $(head -1 "$work/events.jsonl")"

count() { grep -cF -- "$1" "$work/events.jsonl"; }
down='{"down":true,"type":"ptt"}'
up='{"down":false,"type":"ptt"}'

# A tap, Right Ctrl as part of a shortcut, then a hold with typing in the
# middle; one xdotool each, so that the timing does not hang on how fast a
# program starts. The keys reach the probe in order, so once the hold's
# release is reported, talking that the tap or the shortcut started would
# be reported before it.
xdotool keydown Control_R sleep 0.1 keyup Control_R
xdotool keydown Control_R sleep 0.05 key c sleep 0.5 keyup Control_R
xdotool keydown Control_R sleep 0.6 key a sleep 0.4 keyup Control_R
has_up() { [ "$(count "$up")" -ge 1 ]; }
wait_for 5 has_up || fail "no ptt up after the release"
[ "$(count "$down")" = 1 ] || fail "ptt down events: $(count "$down") (a tap or Right Ctrl+C started talking)"
[ "$(count "$up")" = 1 ] || fail "ptt up events: $(count "$up")"
[ "$(count '{"mood":"listening","type":"mood"}')" = 1 ] || fail "no listening mood"

# Another program grabs the keyboard while Right Ctrl is held: the release
# must still end talking.
xdotool keydown Control_R
has_two_downs() { [ "$(count "$down")" -ge 2 ]; }
wait_for 5 has_two_downs || fail "holding Right Ctrl again did not start talking"
"$grab" 2 >"$work/grab.out" &
grabber=$!
wait_for 5 grep -q '^grabbed' "$work/grab.out" || fail "the keyboard could not be grabbed"
xdotool keyup Control_R
wait "$grabber"
has_two_ups() { [ "$(count "$up")" -ge 2 ]; }
wait_for 5 has_two_ups || fail "a release during another program's keyboard grab was missed"
[ "$(count "$down")" = 2 ] || fail "ptt down events: $(count "$down")"
echo "PASS"
