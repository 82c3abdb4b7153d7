#!/bin/bash
# The real program on a virtual display, against the stand-in server: its page
# calls `ask` and hears turn, say_delta, say_done and done of the streamed
# development answer; the server received one streamed chat request.
#   ask_display_test.sh <program> <stand-in server>
set -u

program=$1 standin=$2

if [ -z "${MENTOVO_IN_SESSION:-}" ]; then
  MENTOVO_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
children=()
cleanup() {
  for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/events.jsonl" ] && { echo "--- events"; cat "$work/events.jsonl"; }
  [ -f "$work/program.log" ] && { echo "--- program"; tail -20 "$work/program.log"; }
  exit 1
}

# wait_for SECONDS COMMAND...: polls every 100 ms.
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
children+=($!)
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
children+=($!)

"$standin" --port 0 --state-dir "$work/standin" >"$work/standin.out" 2>&1 &
children+=($!)
wait_for 30 grep -q '^listening ' "$work/standin.out" || fail "the stand-in server did not start"
line=$(head -1 "$work/standin.out")
url=$(echo "$line" | sed -n 's/^listening \([^ ]*\) ca=.*/\1/p')
ca="${line##*ca=}"

mkdir -p "$work/config" "$work/data"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" MENTOVO_EVENT_LOG="$work/events.jsonl" \
  MENTOVO_SERVER="$url" SSL_CERT_FILE="$ca" MENTOVO_ACCESS_KEY="display-test-key" \
  "$program" >"$work/program.log" 2>&1 &
children+=($!)

has_event() { grep -qF -- "$1" "$work/events.jsonl" 2>/dev/null; }
wait_for 90 has_event '"type":"done"' || fail "no done event"
has_event '{"reply":{"ok":true,"value":null},"type":"ask_check"}' || fail "ask did not reply null"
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
