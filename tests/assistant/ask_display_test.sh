#!/bin/bash
# The real program on a virtual display, against the stand-in server: its page
# calls `ask` and hears turn, say_delta, say_done and done of the streamed
# development answer; the server received one streamed chat request.
#   with_display.sh ask_display_test.sh <program> <stand-in server>
set -u

program=$1 standin=$2

source "$(dirname "$0")/../x11/display_session.sh"
start_standin "$standin"

mkdir -p "$work/config" "$work/data" "$work/home"
# A keyring started for this session keeps the key under the test's own home.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  MENTOVO_EVENT_LOG="$work/events.jsonl" MENTOVO_ACCESS_KEY="display-test-key" \
  "$program" >"$work/program.log" 2>&1 &
children+=($!)

wait_for 90 has_event '"type":"done"' || fail "no done event"
# The page reports the reply of `ask` after a trip of its own, which a busy
# page can make later than the stream's end.
wait_for 20 has_event '{"reply":{"ok":true,"value":null},"type":"ask_check"}' || fail "ask did not reply null"
for type in turn say_delta; do
  has_event "\"type\":\"$type\"" || fail "no $type event"
done
has_event '{"text":"This is a development answer from the local stand-in server; no language model was asked.","type":"say_done"}' ||
  fail "say_done did not carry the streamed answer"

# In order: turn, the streamed pieces, say_done, done.
order=$(grep -oE '"type":"(turn|say_delta|say_done|done)"' "$work/events.jsonl" | uniq |
  sed 's/"type"://; s/"//g' | tr '\n' ' ')
[ "$order" = "turn say_delta say_done done " ] || fail "event order: $order"

requests="$work/standin/requests.jsonl"
[ "$(grep -c '"path":"/anthropic/v1/messages"' "$requests")" = 1 ] || fail "chat requests"
grep '"path":"/anthropic/v1/messages"' "$requests" | grep -q '"stream":true' ||
  fail "the chat request did not stream"
echo "display.ask: ok"
