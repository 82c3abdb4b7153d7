#!/bin/bash
# A guide step in a real application: the program with its built pages, the
# application started after it (so it joins the accessibility bus), and a
# scripted guide reply naming one of its toolbar buttons. The element list the
# program sent holds the application's controls, and the point event's box
# lies on the button as the accessibility bus itself reports it. Then a
# scripted do-it run types a line, which the document then holds.
#   with_display.sh app_point_display_test.sh <program> <stand-in server> <build folder> writer|featherpad
set -u

program=$1 standin=$2 build=$3 app=$4
here=$(dirname "$0")

source "$here/../display_session.sh"

# Per application: how it starts, its window's title, the button pointed at
# (name and accessibility role) and controls its element list must hold, as
# "type|name".
case "$app" in
  writer)
    # The full LibreOffice with its GTK 3 face, which speaks to the
    # accessibility bus; the headless one alone cannot show Writer.
    [ -e /usr/lib/libreoffice/program/libvclplug_gtk3lo.so ] || {
      echo "SKIP: LibreOffice Writer with a window is not installed (libreoffice-writer, libreoffice-gtk3)"
      exit 77
    }
    # A profile of its own: the documents check converts with another, and
    # two programs on one profile would hand their work to each other.
    # Its GTK 3 face named, as a bare window manager names no desktop to pick it by.
    start_app() {
      SAL_USE_VCLPLUGIN=gtk3 soffice --writer --norestore --nologo "-env:UserInstallation=file://$work/office-profile" \
        >"$work/app.log" 2>&1 &
    }
    title='Untitled 1 - LibreOffice Writer' button=Bold role='toggle button'
    listed=('Button|Bold' 'Button|Italic' 'Button|Underline' 'Menu|File' 'Menu|Format')
    startup=120
    ;;
  featherpad)
    command -v featherpad >/dev/null || { echo "SKIP: featherpad is not installed"; exit 77; }
    start_app() { featherpad --standalone >"$work/app.log" 2>&1 & }
    title=Untitled button=Replace role='push button'
    listed=('Button|New' 'Button|Open' 'Button|Find' 'Button|Replace' 'MenuItem|File' 'MenuItem|Edit')
    startup=60
    ;;
  *) echo "unknown application $app"; exit 2 ;;
esac

guide_script "Where is $button?" "$button"
# Then a do-it run that types a line into the document and ends.
typed='Hello from Mentovo'
python3 - "$work/script.json" "$typed" <<'PY'
import json, sys
path, typed = sys.argv[1:3]
rules = json.load(open(path))
goal = f"Type {typed} into the document"
rules.append({"path": "/anthropic/v1/messages", "method": "POST", "times": 1,
              "match": {"body_contains": "Please write the line for me"},
              "reply": {"sse_deltas": [json.dumps({"mode": "agent", "say": "On it.", "topic": goal})]}})
def agent(times, actions):
    text = json.dumps({"say": "Typing", "actions": actions})
    return {"path": "/anthropic/v1/messages", "method": "POST", "times": times, "match": {"body_contains": goal},
            "reply": {"json": {"content": [{"type": "text", "text": text}]}}}
rules.append(agent(1, [{"type": "type", "text": typed}]))
rules.append(agent(-1, [{"type": "done"}]))
json.dump(rules, open(path, "w"))
PY
start_standin "$standin" "$work/script.json"
use_test_folders "$build"
start_program_home "$program"

start_app
children+=($!)
app_shown() { window=$(xdotool search --onlyvisible --name "^$title" 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for "$startup" app_shown || fail "the $app window did not appear"

# The button as the accessibility bus reports it, once the toolbar is drawn.
truth() { read -r tx ty tw th < <("$here/atspi_box.py" "$title" "$button" "$role"); }
wait_for "$startup" truth || fail "the accessibility bus has no shown $button in $app"

# The application becomes the user's window, then the question goes in the panel.
xdotool windowactivate --sync "$window"
wait_for 20 has_event "\"title\":\"$title" || fail "the $app window was not tracked"
asked() { grep -qF "Where is $button?" "$work/standin/requests.jsonl" 2>/dev/null; }
ask_panel "Where is $button?" asked || fail "the question did not reach the server"

# Each element line is "id|type|name|x,y,w,h". The guide's request carries
# the list; it may follow the question's first request.
questions() { grep -F "Where is $button?" "$work/standin/requests.jsonl" 2>/dev/null; }
lists_all() {
  local control
  for control in "${listed[@]}"; do
    questions | grep -qF "|$control|" || { missing=$control; return 1; }
  done
}
wait_for 30 lists_all || {
  questions | tr -s '\\' '\n' | grep -F '|' | head -60
  fail "the element list lacks $missing"
}

pointed() { [ -n "$(last_point)" ]; }
wait_for 60 pointed || fail "no point event with a box"
read -r x y w h < <(point_box)
[ -n "${x:-}" ] || fail "unreadable point: $(last_point)"
last_point | grep -qF "\"label\":\"Click $button.\"" || fail "the point is not the step's: $(last_point)"

# On the button: the box's centre inside the bus's box, its edges within 3 px.
on_button() {
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v tx="$tx" -v ty="$ty" -v tw="$tw" -v th="$th" 'BEGIN {
    cx = x + w / 2; cy = y + h / 2
    d = 0; split(x - tx " " y - ty " " x + w - tx - tw " " y + h - ty - th, e, " ")
    for (i = 1; i <= 4; i++) if (e[i] > 3 || e[i] < -3) d = 1
    exit !(cx >= tx && cx <= tx + tw && cy >= ty && cy <= ty + th && !d) }'
}
truth
on_button || {
  import -window root "$build/display/point-$app.png" 2>/dev/null
  fail "the point $x $y $w $h is not on $button at $tx $ty $tw $th"
}
import -window root "$build/display/point-$app.png" 2>/dev/null

# The agent types into the document, as the application itself then holds it.
wrote() { grep -qF 'Please write the line for me' "$work/standin/requests.jsonl" 2>/dev/null; }
ask_panel 'Please write the line for me' wrote || fail "the do-it request did not reach the server"
arrived() { "$here/atspi_has_text.py" "$title" "$typed"; }
wait_for 60 arrived || {
  import -window root "$build/display/typed-$app.png" 2>/dev/null
  fail "\"$typed\" did not arrive in $app"
}
kill -0 "$pid" || fail "the program ended"
echo "ok - $app's controls are listed, the guide points at its $button button and the agent types into it"
