#!/bin/bash
# The program on a display with two monitors side by side (1920x1080 at
# 0,0 and 1280x1024 at 1920,0): one overlay per monitor, placed over it,
# shown once the page is ready, letting every click through; pointer moves
# reach the pages as "cursor" events. With the stand-in pages ("fixture"),
# each overlay page also reports the monitor it was opened for.
#   with_display.sh --two-monitors overlay_display_test.sh <program> <stand-in server> <input shape probe> <build folder> fixture|built
set -u

program=$1 standin=$2 probe=$3 build=$4 pages=$5

source "$(dirname "$0")/../display_session.sh"
start_standin "$standin"
use_test_folders "$build"

both_shown() { overlay_at "0 0 1920 1080" && overlay_at "1920 0 1280 1024"; }

"$program" >>"$work/program.log" 2>&1 &
pid=$!
children+=($pid)

if [ "$pages" = fixture ]; then
  wait_for 60 has_event '"label":"ov0","search":"?x=0&y=0&s=1","type":"overlay_check"' ||
    fail "no overlay page for the first monitor"
  wait_for 10 has_event '"label":"ov1","search":"?x=1920&y=0&s=1","type":"overlay_check"' ||
    fail "no overlay page for the second monitor"
fi
wait_for 60 both_shown || { overlays; fail "the overlays are not shown over their monitors"; }
[ "$(overlays | wc -l)" -eq 2 ] || { overlays; fail "more than one overlay per monitor"; }
import -window root "$build/display/overlays-$pages.png" 2>/dev/null

# Clicks pass through: an empty input shape, and the pointer over the
# second monitor is over no window of ours.
for id in $(overlays | cut -d' ' -f1); do
  [ "$("$probe" "$id")" = 0 ] || fail "overlay $id takes pointer input"
done
xdotool mousemove --sync 2500 600
under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
overlays | cut -d' ' -f1 | grep -qx "$under" && fail "the pointer is over an overlay ($under)"

# The pointer thread sends where the pointer went.
wait_for 5 has_event '{"event":"cursor","label":"","payload":[2500.0,600.0],' ||
  fail "no cursor event for the pointer at 2500,600"
xdotool mousemove 100 100
wait_for 5 has_event '{"event":"cursor","label":"","payload":[100.0,100.0],' ||
  fail "no cursor event for the pointer at 100,100"

kill -0 "$pid" || fail "the program ended"
echo "ok - one click-through overlay over each of two monitors, and the pointer reaches the pages"
