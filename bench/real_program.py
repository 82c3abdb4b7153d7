#!/usr/bin/python3
"""The real program as users meet it, each figure beside its yardstick in one
run, on the display it is given (run it through tests/x11/with_display.sh):

  1 look      a question typed into the panel, with the panel and the
              pointer companion shown, from "looking" (and from the Return
              key) to the chat request reaching the stand-in server; beside
              the shell pipeline xdotool + import + the Python AT-SPI walk
  2 rest      CPU of every process of the program over SECONDS: pointer
              still, pointer moved once, everything hidden; beside a bare
              WebKitGTK window at rest (the X server and compositor too)
  3 neighbour the Python walk of gtk3-widget-factory without, then with, the
              program at rest beside it: before any look, right after a
              question about the factory, and once the program has stopped
              listening for the factory's moves (MOVES_HELD after the look)
  4 start     launch to the first paint at the panel's place, against the
              bare WebKitGTK window, launched in turn
  5 hotkey    Ctrl+Alt+N through the real key grab until the panel is drawn
              again, after a pointer move; beside the bare window brought
              back by the window manager
  6 memory    resident and private memory of each process, program and bare

  real_program.py BUILD_DIR [--seconds 30] [--runs 5] [--only look,rest,...] [--still]

With --still the desktop asks for reduced motion, so the mascot stands still:
what its moving frames cost, figure by figure.

Times are medians (min-max); CPU is percent of one core."""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = (1480, 376, 420, 640)  # where the panel and the bare window stand
MOVES_HELD = 60  # seconds the program listens for moves after a look
TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def now():
    return time.monotonic()


def wait_for(check, seconds, step=0.05):
    end = now() + seconds
    while now() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


def window_named(title):
    ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()
    return ids[0] if ids else None


def summary(values, unit="ms"):
    if not values:
        return "none"
    return "%.1f %s (%.1f-%.1f, n=%d)" % (statistics.median(values), unit, min(values), max(values), len(values))


# ---- the screen ----
def grab(rect):
    x, y, w, h = rect
    pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, w, h)
    return pixbuf.get_pixels() if pixbuf else b""


def changed(before, after):
    """More than one pixel in a hundred differs."""
    if len(before) != len(after):
        return True
    step = 4 * 16  # every sixteenth pixel of a row is plenty
    differ = sum(1 for i in range(0, len(before), step) if before[i:i + 3] != after[i:i + 3])
    return differ * 100 > len(before) // step


def time_to_change(rect, action, seconds=20):
    """Milliseconds from the action to the first change of the screen there."""
    before = grab(rect)
    started = now()
    action()
    end = started + seconds
    while now() < end:
        if changed(before, grab(rect)):
            return (now() - started) * 1000
        time.sleep(0.003)
    return None


# ---- processes ----
def children_of(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                out.append(int(entry))
        except OSError:
            continue
    return out


def tree(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children_of(p))
    return out


def named(comm):
    out = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and open("/proc/%s/comm" % entry).read().strip() == comm:
                out.append(int(entry))
        except OSError:
            continue
    return out


def comm(pid):
    try:
        return open("/proc/%d/comm" % pid).read().strip()
    except OSError:
        return "?"


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def cpu_over(pids, seconds, during=None):
    """Percent of one core of each process over the time."""
    before = {p: cpu_ticks(p) for p in pids}
    started = now()
    if during:
        during()
    time.sleep(max(0, seconds - (now() - started)))
    spent = now() - started
    out = {}
    for p in pids:
        after = cpu_ticks(p)
        if before[p] is not None and after is not None:
            out[p] = 100.0 * (after - before[p]) / TICK / spent
    return out


def memory(pid):
    """Resident and private MB."""
    rss = private = 0
    try:
        for line in open("/proc/%d/smaps_rollup" % pid):
            key, _, rest = line.partition(":")
            kb = int(rest.split()[0]) if rest.split() and rest.split()[0].isdigit() else 0
            if key == "Rss":
                rss = kb
            elif key in ("Private_Clean", "Private_Dirty"):
                private += kb
    except OSError:
        return None
    return rss / 1024, private / 1024


# ---- the program ----
class Session:
    def __init__(self, build, still=False):
        self.build = build
        self.work = tempfile.mkdtemp(prefix="mentovo-real-")
        self.children = []
        self.program = None
        self.done_before = 0
        self.failures = 0  # figures that saw something go wrong
        standin = os.path.join(self.work, "standin")
        out = open(os.path.join(self.work, "standin.out"), "w")
        self.children.append(subprocess.Popen(
            [os.path.join(build, "mentovo-standin"), "--port", "0", "--state-dir", standin],
            stdout=out, stderr=subprocess.STDOUT))
        line = wait_for(lambda: self.first_line(os.path.join(self.work, "standin.out")), 30)
        if not line:
            sys.exit("the stand-in server did not start")
        server, ca = line.split()[1], line.split("ca=", 1)[1]
        self.requests = os.path.join(standin, "requests.jsonl")
        self.events = os.path.join(self.work, "events.jsonl")
        self.env = dict(os.environ, MENTOVO_SERVER=server, SSL_CERT_FILE=ca,
                        XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        XDG_DATA_HOME=os.path.join(self.work, "data"),
                        HOME=os.path.join(self.work, "home"), MENTOVO_EVENT_LOG=self.events,
                        MENTOVO_ACCESS_KEY="bench-key")
        for d in ("config/com.karv.mentovo", "data", "home"):
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        with open(os.path.join(self.work, "config/com.karv.mentovo/config.json"), "w") as f:
            f.write('{"intro_seen": true}\n')
        if still:
            os.makedirs(os.path.join(self.work, "config/gtk-3.0"))
            with open(os.path.join(self.work, "config/gtk-3.0/settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-enable-animations=0\n")

    @staticmethod
    def first_line(path):
        try:
            line = open(path).readline()
        except OSError:
            return None
        return line.strip() if line.startswith("listening ") else None

    def start_program(self):
        log = open(os.path.join(self.work, "program.log"), "a")
        self.program = subprocess.Popen([os.path.join(self.build, "mentovo")], env=self.env,
                                         stdout=log, stderr=subprocess.STDOUT)
        self.children.append(self.program)
        return self.program

    def stop_program(self):
        if self.program is None:
            return
        self.program.send_signal(signal.SIGTERM)
        try:
            self.program.wait(10)
        except subprocess.TimeoutExpired:
            self.program.kill()
            self.program.wait()
        # Its web processes end with it.
        wait_for(lambda: not named("WebKitWebProcess") or None, 5)
        self.program = None

    def count(self, path, text):
        try:
            return sum(1 for line in open(path) if text in line)
        except OSError:
            return 0

    def wait_done(self):
        """Until the answer asked after done_before was counted has ended."""
        wait_for(lambda: self.count(self.events, '"type":"done"') > self.done_before or None, 30)

    def settle_panel(self):
        panel = wait_for(lambda: window_named("Mentovo"), 60)
        if not panel:
            sys.exit("the panel did not appear")
        # The tour opens on the first home view; Escape ends it.
        for _ in range(3):
            xdotool("windowactivate", "--sync", panel, "key", "Escape")
            time.sleep(0.5)
        return panel

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.kill()
                child.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def bare_window():
    return subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "bare_webkit.py")])


def shown_bare_window():
    bare = bare_window()
    wait_for(lambda: window_named("Bare WebKit"), 30)
    return bare


def end(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# ---- the figures ----
def figure_start(session, runs):
    program, bare = [], []
    for _ in range(runs):
        started = {}

        def launch_bare():
            started["p"] = bare_window()
        bare.append(time_to_change(PANEL, launch_bare))
        end(started["p"])
        time.sleep(1)

        program.append(time_to_change(PANEL, session.start_program))
        session.stop_program()
        time.sleep(1)
    print("4 start: launch to first paint  program %s  |  bare WebKitGTK %s"
          % (summary([v for v in program if v]), summary([v for v in bare if v])))


def walk_times(pid, title, count):
    walk = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "atspi_walk.py"), str(pid), title, str(count)],
                          capture_output=True, text=True, timeout=600)
    return [float(line.split()[0]) for line in walk.stdout.splitlines() if line[:1].isdigit()]


def figure_neighbour(session, runs):
    factory = subprocess.Popen(["/usr/bin/gtk3-widget-factory"])
    session.children.append(factory)
    factory_id = wait_for(lambda: window_named("gtk3-widget-factory"), 30)
    walks = runs * 4  # a walk varies by a quarter from one to the next

    def walk():
        return walk_times(factory.pid, "gtk3-widget-factory", walks)

    time.sleep(5)  # past the factory's own start
    alone = walk()
    session.start_program()
    session.settle_panel()
    time.sleep(10)  # past the program's own start
    beside = {"at rest": walk()}
    asked = ask_about(session, factory_id, "What is this?")
    session.wait_done()
    beside["right after a look"] = walk()
    if asked:
        time.sleep(max(0, asked + MOVES_HELD + 2 - now()))
        beside["%d s after the look" % (MOVES_HELD + 2)] = walk()
    end(factory)
    alone_median = statistics.median(alone) if alone else float("nan")
    print("3 neighbour: Python walk of gtk3-widget-factory alone %s" % summary(alone))
    for when, times in beside.items():
        ratio = statistics.median(times) / alone_median if times else float("nan")
        print("  beside the program, %s: %s  (x%.2f)" % (when, summary(times), ratio))


def rest_line(name, shares, pids):
    total = sum(shares[p] for p in pids if p in shares)
    parts = ", ".join("%s %.2f" % (comm(p), shares[p]) for p in pids if p in shares)
    return "%s %.2f %% (%s)" % (name, total, parts)


def figure_rest(session, seconds):
    pids = tree(session.program.pid)
    display = named("Xvfb") + named("Xorg") + named("xcompmgr")
    watched = pids + display
    # Two moves, so the overlay surely hears of the pointer and shows its companion.
    xdotool("mousemove", "310", "310")
    xdotool("mousemove", "300", "300")
    time.sleep(3)
    still = cpu_over(watched, seconds)
    moved = cpu_over(watched, seconds, lambda: xdotool("mousemove", "700", "500"))
    xdotool("key", "ctrl+alt+h")
    time.sleep(3)
    hidden = cpu_over(watched, seconds)
    xdotool("key", "ctrl+alt+h")
    for name, shares in (("pointer still", still), ("pointer moved once", moved), ("everything hidden", hidden)):
        print("2 rest, %s: %s  |  display %s" % (name, rest_line("program", shares, pids),
                                                rest_line("", shares, display).strip()))
    bare = shown_bare_window()
    time.sleep(5)
    bare_pids = tree(bare.pid)
    shares = cpu_over(bare_pids + display, seconds)
    print("2 rest, bare WebKitGTK window: %s  |  display %s" % (rest_line("bare", shares, bare_pids),
                                                              rest_line("", shares, display).strip()))
    return bare


def figure_memory(session, bare):
    for name, pid in (("program", session.program.pid), ("bare WebKitGTK", bare.pid)):
        parts = []
        for p in tree(pid):
            m = memory(p)
            if m:
                parts.append("%s %.0f MB resident / %.0f MB private" % (comm(p), m[0], m[1]))
        print("6 memory, %s: %s" % (name, "; ".join(parts)))



class KeyPresser:
    """Presses keys through XTest from this process, so a figure does not
    carry the start of an xdotool process (about 20 ms here)."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("XTest: no display")

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))

    def chord(self, *names):
        codes = [self.code(n) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.display, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, c, 0, 0)
        self.x11.XFlush(self.display)


def figure_hotkey(session, bare, runs):
    panel_times, bare_times = [], []
    bare_id = window_named("Bare WebKit")
    keys = KeyPresser()
    for _ in range(runs):
        xdotool("mousemove", "200", "200")
        xdotool("mousemove", "260", "240")
        time.sleep(0.3)
        # Shown and in front: the first press minimises it.
        xdotool("key", "ctrl+alt+n")
        wait_for(lambda: not window_named("Mentovo") or None, 5)
        time.sleep(0.5)
        # The bare window stands where the panel does, so it is measured
        # while the panel is away.
        if bare_id:
            xdotool("windowminimize", bare_id)
            time.sleep(0.5)
            bare_times.append(time_to_change(PANEL, lambda: xdotool("windowactivate", bare_id), 5))
            xdotool("windowminimize", bare_id)
            time.sleep(0.5)
        panel_times.append(time_to_change(PANEL, lambda: keys.chord("Control_L", "Alt_L", "n"), 5))
        time.sleep(0.5)
    print("5 hotkey: Ctrl+Alt+N to the panel drawn  %s  |  bare window brought back %s  (the key pressed through XTest from here; the bare window with xdotool's own start)"
          % (summary([v for v in panel_times if v]), summary([v for v in bare_times if v])))


def ask_timed(session, window_id, question):
    """Asks in the panel with window_id in front; the times at which Return
    was pressed, the program said "looking" and the request reached the
    server (the last two None when not seen)."""
    x, y, w, h = PANEL
    xdotool("windowactivate", "--sync", window_id)
    time.sleep(0.5)
    xdotool("windowactivate", "--sync", window_named("Mentovo"), "key", "Escape")
    xdotool("mousemove", str(x + w // 2), str(y + h - 129), "click", "1")
    xdotool("key", "ctrl+a", "type", "--delay", "15", question)
    looks = session.count(session.events, '"mood":"looking"')
    asked = session.count(session.requests, "/anthropic/v1/messages")
    returned = now()
    xdotool("key", "Return")
    looking = request = None
    end_at = now() + 30
    while now() < end_at and request is None:
        if looking is None and session.count(session.events, '"mood":"looking"') > looks:
            looking = now()
        if session.count(session.requests, "/anthropic/v1/messages") > asked:
            request = now()
        time.sleep(0.002)
    return returned, looking, request


def ask_about(session, window_id, question):
    """The time the look began, or None."""
    session.done_before = session.count(session.events, '"type":"done"')
    _, looking, _ = ask_timed(session, window_id, question)
    return looking


def figure_look(session, runs):
    probe = subprocess.Popen([os.path.join(session.build, "tests/x11/screen/probe_window")],
                             stdout=subprocess.DEVNULL)
    session.children.append(probe)
    probe_id = wait_for(lambda: window_named("Probe Window"), 20)
    xdotool("windowactivate", "--sync", probe_id)
    wait_for(lambda: session.count(session.events, '"title":"Probe Window","type":"target"'), 10)
    from_looking, from_return, lost = [], [], []
    for i in range(runs):
        session.done_before = session.count(session.events, '"type":"done"')
        returned, looking, request = ask_timed(session, probe_id, "What is this %d?" % i)
        if request is None:
            lost.append("run %d: %s" % (i + 1, "looked, no request" if looking else "no look, no request"))
        if request and looking:
            from_looking.append((request - looking) * 1000)
        if request:
            from_return.append((request - returned) * 1000)
        session.wait_done()
    xdotool("windowactivate", "--sync", probe_id)
    geometry = xdotool("getwindowgeometry", "--shell", probe_id)
    g = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
    shot = os.path.join(session.work, "pipeline.jpg")
    pipeline = []
    for _ in range(runs):
        started = now()
        subprocess.run(["sh", "-c", 'xdotool getactivewindow >/dev/null && import -window root -crop %sx%s+%s+%s %s && '
                        '/usr/bin/python3 %s %d "Probe Window" 1 >/dev/null'
                        % (g["WIDTH"], g["HEIGHT"], g["X"], g["Y"], shot, os.path.join(HERE, "atspi_walk.py"), probe.pid)],
                       timeout=120)
        pipeline.append((now() - started) * 1000)
    ratio = statistics.median(pipeline) / statistics.median(from_looking) if from_looking else float("nan")
    print("1 look: \"looking\" to the request  %s; Return to the request %s  |  shell pipeline %s  (pipeline / look x%.1f)"
          % (summary(from_looking), summary(from_return), summary(pipeline), ratio))
    # A question that never reached the server is a failure, not a missing sample.
    if lost:
        print("1 look: FAILED %d of %d questions never reached the server within 30 s (%s)"
              % (len(lost), runs, "; ".join(lost)))
        session.failures += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="start,neighbour,rest,memory,hotkey,look",
                        help="the figures to take, by name, comma-separated")
    parser.add_argument("--still", action="store_true", help="the desktop asks for reduced motion")
    args = parser.parse_args()
    wanted = set(args.only.split(","))
    if not os.environ.get("DISPLAY"):
        sys.exit("run this through tests/x11/with_display.sh")
    print("real program%s, %s, %d cores, load %.1f %.1f %.1f"
          % (", mascot still" if args.still else "", time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
             *os.getloadavg()), flush=True)
    session = Session(os.path.abspath(args.build), args.still)
    try:
        if "start" in wanted:
            figure_start(session, args.runs)
        if "neighbour" in wanted:
            figure_neighbour(session, args.runs)  # leaves the program running at rest
        else:
            session.start_program()
            session.settle_panel()
        bare = None
        if wanted & {"rest", "memory", "hotkey"}:
            bare = figure_rest(session, args.seconds) if "rest" in wanted else shown_bare_window()
        if "memory" in wanted:
            figure_memory(session, bare)
        if "hotkey" in wanted:
            figure_hotkey(session, bare, args.runs)
        if bare is not None:
            end(bare)
        if "look" in wanted:
            figure_look(session, args.runs)
    finally:
        session.stop_program()
        session.close()
    if session.failures:
        sys.exit("%d figure(s) failed" % session.failures)


if __name__ == "__main__":
    main()
