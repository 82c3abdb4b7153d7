#!/bin/bash
# `make run`'s way of starting (tools/run.sh) on a virtual display, with no
# key in the environment: the stand-in server hands its key to the program,
# and a typed question gets the streamed answer. A second start then shows
# the first one's panel and ends, leaving one program running.
#   with_display.sh run_display_test.sh <source folder> <build folder>
set -u

source=$1 build=$2

source "$(dirname "$0")/../display_session.sh"
use_test_folders "$build"
unset MENTOVO_ACCESS_KEY MENTOVO_SERVER SSL_CERT_FILE

bash "$source/tools/run.sh" "$build" "$work/standin" >>"$work/program.log" 2>&1 &
runner=$!
children+=($runner)

requests="$work/standin/requests.jsonl"
asked() { grep -s '"path":"/anthropic/v1/messages"' "$requests" | grep -qF 'What is a leaf?'; }

wait_for 60 panel_shown || fail "the panel window did not appear"
press_until 10 Escape config_has '"intro_seen": true' || fail "the intro did not end"
end_tour || fail "the panel did not settle after the tour"
ask_panel 'What is a leaf?' asked || fail "the question did not reach the server"
wait_for 30 has_event '"text":"This is a development answer from the local stand-in server; no language model was asked.","type":"say_done"' ||
  fail "no streamed answer"
has_event 'no access key' && fail "the program had no key"
# The key went to the server, and only the one the stand-in keeps passes.
grep '"path":"/anthropic/v1/messages"' "$requests" | grep -qF '"x-api-key":"***"' || fail "no key sent"

first=$(pgrep -P "$runner" -x mentovo) || fail "the program is not the runner's child"
xdotool windowminimize "$(panel)"
panel_gone() { ! panel_shown; }
wait_for 10 panel_gone || fail "the panel did not minimise"

timeout 60 "$build/mentovo" >>"$work/program.log" 2>&1 || fail "the second start did not end by itself"
wait_for 20 panel_shown || fail "the second start did not show the first one's panel"
kill -0 "$first" || fail "the first program ended"
[ "$(count_event '"type":"hotkeys"')" = 1 ] || fail "the second start set itself up"
echo "ok - make run answers without a key in the environment; a second start shows the first"
