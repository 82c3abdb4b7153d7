#!/bin/bash
# What `make run` does: the program from BUILD against the stand-in server
# (unless MENTOVO_SERVER is set), which hands the program its access key, on
# a virtual display with a window manager when there is no display.
#   tools/run.sh BUILD [STAND-IN STATE FOLDER]
set -eu

build=$1
state=${2:-$build/standin-state}
tmp=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# wait_for TENTHS CHECK...: polls CHECK every 20 ms for up to TENTHS tenths of a second.
wait_for() {
  local n=$(($1 * 5))
  shift
  for ((; n > 0; n--)); do "$@" && return 0; sleep 0.02; done
  return 1
}

# The display and the stand-in start side by side; the program needs both.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  pids+=($!)
fi
if [ -z "${MENTOVO_SERVER:-}" ]; then
  mkdir -p "$state"
  "$build/mentovo-standin" --port 0 --state-dir "$state" --key-file "$state/access-key" \
    >"$tmp/standin.out" &
  pids+=($!)
fi

if [ -z "${DISPLAY:-}" ]; then
  wait_for 100 test -s "$tmp/display"
  export DISPLAY=":$(head -1 "$tmp/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  xcompmgr >/dev/null 2>&1 &
  pids+=($!)
  echo "run: virtual display $DISPLAY"
fi

if [ -z "${MENTOVO_SERVER:-}" ]; then
  wait_for 100 grep -q '^listening ' "$tmp/standin.out"
  line=$(head -1 "$tmp/standin.out")
  url=$(echo "$line" | sed -n 's/^listening \([^ ]*\) ca=.*/\1/p')
  ca="${line##*ca=}"
  [ -n "$url" ] || { echo "run: the stand-in server did not start"; exit 1; }
  # The stand-in's key is for this session only: the program does not store
  # a key given through the environment, so a key kept in the keyring stays.
  MENTOVO_ACCESS_KEY=$(head -1 "$state/access-key")
  export MENTOVO_SERVER="$url" SSL_CERT_FILE="$ca" MENTOVO_ACCESS_KEY
  echo "run: stand-in server $url (its answers are development answers, no language model is asked)"
fi

# In the background so that a stop signal reaches the trap at once.
"$build/mentovo" &
pids+=($!)
status=0
wait $! || status=$?
exit $status
