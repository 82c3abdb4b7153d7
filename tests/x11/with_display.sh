#!/bin/bash
# The desktop session every display test runs in: a session D-Bus, an X
# server, openbox, xcompmgr and the accessibility bus, each waited for until
# it answers; then COMMAND runs in it and its exit status is this script's.
#   with_display.sh [--two-monitors] [--picom] COMMAND [ARGS...]
# The X server is Xvfb with one 1920x1080 screen, or with --two-monitors the
# X server's dummy driver with two monitors side by side (1920x1080 at 0,0
# and 1280x1024 at 1920,0): Xvfb has one RandR output, so GDK sees one
# monitor whatever screens it is given. A machine whose kernel gives that X
# server no console to share cannot run such a test: exit 77, a skip.
# --picom composites with Debian's picom (its xrender backend, no user
# configuration) instead of xcompmgr: the two repaint the screen differently.
set -u

if [ -z "${MENTOVO_IN_SESSION:-}" ]; then
  MENTOVO_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

monitors=one compositor=xcompmgr
while :; do
  case "${1:-}" in
    --two-monitors) monitors=two ;;
    --picom) compositor=picom ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: with_display.sh [--two-monitors] [--picom] COMMAND [ARGS...]" >&2; exit 2; }

session=$(mktemp -d)
pids=()
stop_session() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$session"
}
trap stop_session EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# ready WHAT SECONDS CHECK...: polls CHECK every 100 ms until it holds.
ready() {
  local what=$1 tenths=$(($2 * 10)) n
  shift 2
  for ((n = 0; n < tenths; n++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "with_display.sh: $what did not start" >&2
  tail -20 "$session"/*.log >&2 2>/dev/null
  exit 1
}

ready "the session bus" 10 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.GetId

# Keys are typed through XTest (xdotool, the program's agent), whose press
# and release can be far apart on a loaded machine; the server's autorepeat
# would then type the key again ("What is  a leaf?"). A repeat delay of a
# minute keeps any key from repeating; `xset r off` does not reach Xvfb's
# XTest keyboard.
no_repeat=(-ardelay 60000 -arinterval 60000)

start_xvfb() {
  # Xvfb writes its display number once it takes connections.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset "${no_repeat[@]}" 3>"$session/display" \
    >"$session/xserver.log" 2>&1 &
  pids+=($!)
  ready "Xvfb" 30 test -s "$session/display"
}

start_dummy_xorg() {
  cat >"$session/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080" "1280x1024"
    Virtual 3200 1080
  EndSubSection
EndSection
CONF
  # -sharevts: the test never takes over the machine's console.
  Xorg -displayfd 3 -noreset -sharevts -novtswitch -nolisten tcp "${no_repeat[@]}" -config "$session/xorg.conf" \
    -logfile "$session/xserver.log" 3>"$session/display" >/dev/null 2>&1 &
  pids+=($!)
  local n
  for ((n = 0; n < 300; n++)); do
    test -s "$session/display" && return 0
    sleep 0.1
  done
  tail -20 "$session/xserver.log"
  echo "SKIP: the X server with the dummy driver cannot start here"
  exit 77
}

# The dummy driver reports its second output connected only once asked
# again; GDK reads the last answer.
place_two_monitors() {
  xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 &&
    xrandr --addmode DUMMY1 1280x1024 &&
    xrandr --output DUMMY1 --mode 1280x1024 --pos 1920x0 &&
    xrandr >/dev/null || { echo "with_display.sh: the second monitor was not set up" >&2; exit 1; }
}

if [ "$monitors" = two ]; then
  start_dummy_xorg
else
  start_xvfb
fi
export DISPLAY=":$(head -1 "$session/display")"
[ "$monitors" = two ] && place_two_monitors

openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
ready "openbox" 30 wm_ready

# GDK counts the screen composited once the compositor owns _NET_WM_CM_S0;
# xcompmgr and picom take it with a window of their own name.
if [ "$compositor" = picom ]; then
  picom --config /dev/null --backend xrender >"$session/picom.log" 2>&1 &
else
  xcompmgr >"$session/xcompmgr.log" 2>&1 &
fi
pids+=($!)
compositor_ready() { xwininfo -root -children | grep -q "\"$compositor\""; }
ready "$compositor" 30 compositor_ready

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$session/atspi.log" 2>&1 &
pids+=($!)
# Asked only once the launcher owns its name: an earlier call would have the
# session bus start a second launcher.
a11y_ready() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.a11y.Bus | grep -q true &&
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress
}
ready "the accessibility bus" 30 a11y_ready

# In the background, so that a signal to this script reaches it too.
"$@" &
pids+=($!)
wait $!
exit $?
