#!/bin/bash
# A drawn answer on the small whiteboard: the program with its built pages,
# a probe window as the user's application and a scripted reply that draws a
# board scene. The board window appears docked in the probe's bottom-right
# corner, and a screenshot shows the scene's colours inside it.
#   with_display.sh board_display_test.sh <program> <stand-in server> <probe window> <build folder>
set -u

program=$1 standin=$2 probe_window=$3 build=$4

source "$(dirname "$0")/../display_session.sh"

# Two steps of wide strokes in amber, green and pink, colours that nothing
# else on the board is drawn in.
cat >"$work/script.json" <<'JSON'
[{"path": "/anthropic/v1/messages", "method": "POST", "times": 1,
  "match": {"body_contains": "Draw two bars"},
  "reply": {"sse_deltas": ["{\"mode\": \"draw\", \"say\": \"Here they are.\", \"topic\": \"bars\", ",
    "\"scene\": {\"canvas\": \"board\", \"title\": \"Two bars\", \"steps\": [",
    "{\"say\": \"A bar.\", \"shapes\": [{\"t\": \"text\", \"x\": 60, \"y\": 200, \"size\": 48, \"c\": \"amber\", \"text\": \"████████\"}]},",
    "{\"say\": \"Two bars.\", \"shapes\": [{\"t\": \"text\", \"x\": 60, \"y\": 320, \"size\": 48, \"c\": \"green\", \"text\": \"████████\"},",
    "{\"t\": \"text\", \"x\": 520, \"y\": 320, \"size\": 48, \"c\": \"pink\", \"text\": \"████\"}]}]}}"]}},
 {"path": "/anthropic/v1/messages", "method": "POST", "times": 1,
  "match": {"body_contains": "Show a heart"},
  "reply": {"sse_deltas": ["{\"mode\": \"draw\", \"say\": \"Here it is.\", \"topic\": \"heart\", ",
    "\"scene\": {\"canvas\": \"3d\", \"title\": \"A heart\", \"objects\": [{\"id\": \"h\", \"label\": \"Heart\", \"shape\": \"heart\"}],",
    "\"steps\": [{\"say\": \"It pumps.\"}]}}"]}},
 {"path": "/models/index.json", "method": "GET",
  "reply": {"status": 200, "body": "{\"models\": {\"heart\": {\"url\": \"models/heart.glb\", \"scale\": 1}}}"}},
 {"path": "/models/heart.glb", "method": "GET", "reply": {"status": 200, "body": "glTF"}}]
JSON
start_standin "$standin" "$work/script.json"
use_test_folders "$build"

# The probe, made large enough for a medium board (600 x 400 with 16 px
# to spare at its right and bottom).
start_probe "$probe_window"
xdotool windowsize "$probe" 1000 700 windowmove "$probe" 100 100
probe_placed() { read -r px py pw ph < <(window_geometry "$probe") && ((pw == 1000 && ph == 700 && px >= 100)); }
wait_for 10 probe_placed || fail "the probe window was not resized: $(window_geometry "$probe")"

start_program_home "$program"

track_probe
asked() { grep -qF 'Draw two bars' "$work/standin/requests.jsonl" 2>/dev/null; }
ask_panel 'Draw two bars' asked || fail "the question did not reach the server"
wait_for 60 has_event '"title":"Two bars"' || fail "no scene event"

# The board: shown, 600 x 400, its bottom-right corner 16 px inside the
# probe's frame. The frame is the window manager's border around the inside,
# as the window's frame extents tell it: a few pixels either way.
board_shown() { board=$(window_named 'Mentovo Board'); }
wait_for 60 board_shown || { import -window root "$build/display/board-failed.png" 2>/dev/null; fail "the board window did not appear"; }
docked() {
  read -r bx by bw bh < <(window_geometry "$board") || return 1
  read -r px py pw ph < <(window_geometry "$probe") || return 1
  local right=$((px + pw - bx - bw)) bottom=$((py + ph - by - bh))
  echo "board $bx $by $bw $bh, probe $px $py $pw $ph" >"$work/board.why"
  ((bw == 600 && bh == 400 && right >= 0 && right <= 40 && bottom >= 0 && bottom <= 48))
}
wait_for 20 docked || fail "the board is not docked in the probe's corner: $(cat "$work/board.why")"

# The scene's colours inside the board: pixels within 12% of each colour,
# counted on the root window where the compositor shows them. The page
# plays the second step 2.3 s after the first and fades the shapes in.
colour_count() {
  convert "$work/board.png" -crop "${bw}x${bh}+${bx}+${by}" +repage -fuzz 12% -fill black +opaque "$1" \
    -fill white -opaque "$1" -format '%[fx:int(mean*w*h)]' info: 2>/dev/null
}
drawn() {
  local c n
  import -window root "$work/board.png" 2>/dev/null || return 1
  for c in '#F2B84B' '#3FCF8E' '#E879A6'; do
    n=$(colour_count "$c")
    echo "$c: ${n:-none} pixels" >"$work/board.why"
    ((${n:-0} >= 200)) || return 1
  done
}
wait_for 30 drawn || { cp "$work/board.png" "$build/display/board.png"; fail "the scene is not drawn on the board: $(cat "$work/board.why")"; }
cp "$work/board.png" "$build/display/board-desktop.png"
convert "$work/board.png" -crop "${bw}x${bh}+${bx}+${by}" +repage "$build/display/board.png"

# A 3D scene: the board page asks the server's model index for its figure,
# and the model file it names, through the program (the page may reach no
# other origin than its own).
asked_3d() { grep -qF 'Show a heart' "$work/standin/requests.jsonl" 2>/dev/null; }
ask_panel 'Show a heart in 3D' asked_3d || fail "the 3D question did not reach the server"
fetched() { grep -qF '"path":"/models/heart.glb"' "$work/standin/requests.jsonl"; }
wait_for 60 fetched || {
  import -window root "$build/display/board-3d-failed.png" 2>/dev/null
  fail "the board page did not fetch the model file the server's index names"
}
kill -0 "$pid" || fail "the program ended"
echo "ok - a drawn answer shows on the board docked beside the user's application, and a 3D one fetches its model"
