#!/usr/bin/python3
"""The real program as users meet it, each figure beside its yardstick in one
run, on the display it is given (run it through tests/x11/with_display.sh):

  1 look      a question typed into the panel about a target (10, 1,000 and
              10,000 controls, firefox-esr on a large page, LibreOffice
              Writer when it has a window), from the program's "looking"
              stamp (and from the Return key) to the chat request reaching
              the stand-in server, first looks apart from repeats; beside a
              resident Python look (warm pyatspi, shared-memory grab) and
              the cold shell pipeline xdotool + import + the Python walk,
              both with the program stopped (bench/look_figure.py)
  2 rest      CPU of every process of the program over SECONDS: pointer
              still, pointer moved once, everything hidden; beside a bare
              WebKitGTK window at rest with the program stopped (the X
              server, window manager and compositor of this display too)
  3 neighbour the Python walk of gtk3-widget-factory without, then with, the
              program at rest beside it: before any look, right after a
              question about the factory, and once the program has stopped
              listening for the factory's moves (MOVES_HELD after the look)
  4 start     launch to the first paint at the panel's place, against the
              bare WebKitGTK window, launched in turn
  5 hotkey    Ctrl+Alt+N through the real key grab until the panel is drawn
              again, after a pointer move; beside the bare window brought
              back by the window manager, with the program stopped
  6 memory    resident and private memory of each process, program and bare

  real_program.py BUILD_DIR [--seconds 30] [--runs 5] [--only look,rest,...]
                  [--targets 10,1000,10000,firefox,firefox10000,writer] [--repeats 2]
                  [--still] [--no-yardsticks]

With --still the desktop asks for reduced motion, so the mascot stands still:
what its moving frames cost, figure by figure.

Times are medians (min-max); CPU is percent of one core."""
import argparse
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

from look_figure import TARGET_NAMES, ask_about, figure_look  # noqa: E402
from real_desktop import PANEL, KeyPresser, now, summary, wait_for, window_named, xdotool  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MOVES_HELD = 60  # seconds the program listens for moves after a look
TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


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
def processes_where(test):
    """Every process for whose /proc folder name test holds."""
    out = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and test(entry):
                out.append(int(entry))
        except OSError:
            continue
    return out


def parent_of(entry):
    with open("/proc/%s/stat" % entry) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def children_of(pid):
    return processes_where(lambda entry: parent_of(entry) == pid)


def tree(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children_of(p))
    return out


def named(comm):
    def has_name(entry):
        with open("/proc/%s/comm" % entry) as f:
            return f.read().strip() == comm
    return processes_where(has_name)


def display_number():
    return os.environ.get("DISPLAY", "").partition(":")[2].split(".")[0]


def link(path):
    try:
        return os.readlink(path)
    except OSError:  # a descriptor closed while read
        return ""


def socket_owners(names):
    def owns(entry):
        folder = "/proc/%s/fd" % entry
        return any(link(os.path.join(folder, fd)) in names for fd in os.listdir(folder))
    return processes_where(owns)


def x_server():
    """The process listening on this display's socket, whatever its name."""
    path = "/tmp/.X11-unix/X" + display_number()
    listening = set()
    with open("/proc/net/unix") as f:
        next(f)
        for line in f:
            fields = line.split()
            # Flags 0x10000: a socket that accepts connections.
            if len(fields) >= 8 and fields[7] in (path, "@" + path) and int(fields[3], 16) & 0x10000:
                listening.add("socket:[%s]" % fields[6])
    return socket_owners(listening)


def on_this_display(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            environ = f.read().split(b"\0")
    except OSError:
        return False
    return ("DISPLAY=" + os.environ.get("DISPLAY", "")).encode() in environ


def display_processes():
    """The X server, window manager and compositor of this benchmark's own
    display: other displays on the machine have theirs under the same names."""
    return x_server() + [p for p in named("openbox") + named("xcompmgr") if on_this_display(p)]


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
        self.keys = None  # keys pressed through XTest, made on first use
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


PAST_START = 10  # seconds after the panel settles before the program counts as at rest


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
    time.sleep(PAST_START)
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
    display = display_processes()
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


def print_memory(name, pid):
    parts = []
    for p in tree(pid):
        m = memory(p)
        if m:
            parts.append("%s %.0f MB resident / %.0f MB private" % (comm(p), m[0], m[1]))
    print("6 memory, %s: %s" % (name, "; ".join(parts)))


def hide_panel():
    """Ctrl+Alt+N with the panel shown and in front minimises it."""
    xdotool("mousemove", "200", "200")
    xdotool("mousemove", "260", "240")
    time.sleep(0.3)
    xdotool("key", "ctrl+alt+n")
    wait_for(lambda: not window_named("Mentovo") or None, 5)
    time.sleep(0.5)


def figure_hotkey(runs):
    keys = KeyPresser()
    times = []
    for _ in range(runs):
        hide_panel()
        times.append(time_to_change(PANEL, lambda: keys.chord("Control_L", "Alt_L", "n"), 5))
        time.sleep(0.5)
    print("5 hotkey: Ctrl+Alt+N to the panel drawn  %s  (the key pressed through XTest from here)"
          % summary([v for v in times if v]))


def bare_yardsticks(wanted, seconds, runs):
    """The bare WebKitGTK window where the panel stands, with the program
    stopped, so that neither shares the display with the other."""
    bare = shown_bare_window()
    try:
        if "rest" in wanted:
            time.sleep(5)
            bare_pids, display = tree(bare.pid), display_processes()
            shares = cpu_over(bare_pids + display, seconds)
            print("2 rest, bare WebKitGTK window, program stopped: %s  |  display %s"
                  % (rest_line("bare", shares, bare_pids), rest_line("", shares, display).strip()))
        if "memory" in wanted:
            print_memory("bare WebKitGTK, program stopped", bare.pid)
        if "hotkey" in wanted:
            bare_id = window_named("Bare WebKit")
            times = []
            for _ in range(runs if bare_id else 0):
                xdotool("windowminimize", bare_id)
                time.sleep(0.5)
                times.append(time_to_change(PANEL, lambda: xdotool("windowactivate", bare_id), 5))
            print("5 hotkey, bare window brought back by the window manager, program stopped: %s"
                  "  (with xdotool's own start)" % summary([v for v in times if v]))
    finally:
        end(bare)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="start,neighbour,rest,memory,hotkey,look",
                        help="the figures to take, by name, comma-separated")
    parser.add_argument("--targets", default=",".join(TARGET_NAMES),
                        help="what the look figure looks at, by name, comma-separated")
    parser.add_argument("--repeats", type=int, default=2,
                        help="looks at a target after the first, in each run")
    parser.add_argument("--still", action="store_true", help="the desktop asks for reduced motion")
    parser.add_argument("--no-yardsticks", action="store_true",
                        help="the look figure without its yardsticks, which do not change with the program")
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
            time.sleep(PAST_START)  # the pages' first work is not rest
        if "rest" in wanted:
            figure_rest(session, args.seconds)
        if "memory" in wanted:
            print_memory("program", session.program.pid)
        if wanted & {"rest", "memory", "hotkey"}:
            session.stop_program()
            bare_yardsticks(wanted, args.seconds, args.runs)
            session.start_program()
            session.settle_panel()
        if "hotkey" in wanted:
            figure_hotkey(args.runs)
        if "look" in wanted:
            figure_look(session, args.runs, args.repeats, args.targets.split(","), not args.no_yardsticks)
    finally:
        session.stop_program()
        session.close()
    if session.failures:
        sys.exit("%d figure(s) failed" % session.failures)


if __name__ == "__main__":
    main()
