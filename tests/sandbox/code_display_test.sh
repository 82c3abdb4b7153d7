#!/bin/bash
# The real program on a virtual display, against the stand-in server whose
# scripted answer carries a Python program: the program lands in the sandbox
# folder and on a "code" event, and the page's run of it through `code_run`
# comes back with the program's output from bubblewrap.
#   with_display.sh code_display_test.sh <program> <stand-in server> <script>
set -u

program=$1 standin=$2 script=$3

source "$(dirname "$0")/../x11/display_session.sh"
start_standin "$standin" "$script"

mkdir -p "$work/config" "$work/data" "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  MENTOVO_EVENT_LOG="$work/events.jsonl" MENTOVO_ACCESS_KEY="display-test-key" \
  "$program" >"$work/program.log" 2>&1 &
children+=($!)

wait_for 90 has_event '"type":"code_check"' || fail "the page never ran the code card"
has_event '"file":"hello.py","lang":"python"' || fail "no code event for hello.py"
has_event '"warn":null' || fail "the code event carried a warning"
[ -f "$work/home/Documents/Mentovo Sandbox/hello.py" ] || fail "hello.py is not in the sandbox folder"
has_event '{"reply":{"ok":true,"value":{"code":0,"stderr":"","stdout":"hello from the sandbox\n3\n"}},"type":"code_check"}' ||
  fail "code_run did not reply with the program's output"
echo "display.code: ok"
