"""The look figure of real_program.py: a question typed into the panel about
a target, timed from the program's own "looking" stamp (sent on the thread
that starts the look) and from the Return key to the chat request reaching
the stand-in server; beside two yardsticks taken with the program stopped:

  resident       resident_look.py, already running with pyatspi imported and
                 a shared-memory grab set up: grab, JPEG and walk, warm
  cold pipeline  xdotool + ImageMagick import + the Python walk, each a new
                 process, as a simple screen agent runs them

Each run starts a fresh target for each of the three, so a first look meets
an application that no one has read yet; the looks after it in the same run
are repeats (the program may give its kept tree again)."""
import glob
import json
import os
import re
import signal
import statistics
import subprocess
import time

from real_desktop import PANEL, KeyPresser, Lines, now, summary, wait_for, xdotool

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (1920, 1080)
CONTROLS_A_ROW = 4  # on the large pages
LISTED = re.compile(r"\\ne(\d+)\|")  # an element line of the prompt, inside its JSON string


class Target:
    def __init__(self, label, argv, title, settle, says_ready=False, missing=None):
        self.label = label
        self.argv = argv
        self.title = title  # the start of its window's title
        self.settle = settle  # seconds after it is shown, as a user would take
        self.says_ready = says_ready  # prints "ready" once drawn
        self.missing = missing  # why it cannot run here
        self.process = None
        self.window = None
        self.pid = None

    def start(self):
        env = dict(os.environ, GNOME_ACCESSIBILITY="1")  # the same with the program stopped
        self.process = subprocess.Popen(self.argv, env=env, start_new_session=True, text=True,
                                        stdout=subprocess.PIPE if self.says_ready else subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        if self.says_ready and not wait_for(lambda: self.process.stdout.readline().strip() == "ready", 120):
            return None
        found = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^" + self.title).split(), 120)
        if not found:
            return None
        self.window = found[0]
        self.pid = int(xdotool("getwindowpid", self.window) or self.process.pid)
        time.sleep(self.settle)
        return self.window

    def rect(self):
        """Its window on the screen, cut to the screen."""
        shell = xdotool("getwindowgeometry", "--shell", self.window)
        g = {k: int(v) for k, v in (line.split("=", 1) for line in shell.splitlines() if "=" in line)
             if k in ("X", "Y", "WIDTH", "HEIGHT")}
        x, y = max(0, g["X"]), max(0, g["Y"])
        return x, y, min(g["X"] + g["WIDTH"], SCREEN[0]) - x, min(g["Y"] + g["HEIGHT"], SCREEN[1]) - y

    def stop(self):
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            pass
        if self.process.stdout:
            self.process.stdout.close()
        self.process = None
        # Its window gone, so the next target's search finds only its own.
        wait_for(lambda: not xdotool("search", "--onlyvisible", "--name", "^" + self.title) or None, 10)


def large_page(folder, controls):
    """A local page of that many controls: a button, a link, a check box and
    a text field on each row."""
    path = os.path.join(folder, "many-controls-%d.html" % controls)
    rows = "".join('<tr><td><button>Send %d</button></td><td><a href="#r%d">Open %d</a></td>'
                   '<td><label><input type="checkbox"> Keep %d</label></td>'
                   '<td><input aria-label="Note %d"></td></tr>\n' % (i, i, i, i, i) for i in range(controls // CONTROLS_A_ROW))
    with open(path, "w") as f:
        f.write("<!doctype html><title>Many Controls</title><table>\n%s</table>\n" % rows)
    return path


def firefox(folder, controls):
    profile = os.path.join(folder, "firefox-%d" % controls)
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "user.js"), "w") as f:
        for key, value in (("browser.shell.checkDefaultBrowser", "false"),
                           ("browser.startup.homepage_override.mstone", '"ignore"'),
                           ("browser.aboutwelcome.enabled", "false"),
                           ("datareporting.policy.dataSubmissionEnabled", "false"),
                           ("toolkit.telemetry.reportingpolicy.firstRun", "false"),
                           ("browser.sessionstore.resume_from_crash", "false")):
            f.write('user_pref("%s", %s);\n' % (key, value))
    return ["/usr/bin/firefox-esr", "--no-remote", "--new-instance", "--profile", profile,
            "file://" + large_page(folder, controls)]


def writer_missing():
    # A LibreOffice built without a window toolkit (the -nogui packages)
    # converts documents but shows no window.
    if not os.path.exists("/usr/bin/libreoffice"):
        return "LibreOffice is not installed"
    if not glob.glob("/usr/lib/libreoffice/program/libvclplug_*.so"):
        return "this LibreOffice has no window toolkit (a -nogui package)"
    return None


def targets(session):
    probe = os.path.join(session.build, "tests/x11/screen/probe_window")
    controls = os.path.join(HERE, "probe_controls.py")
    office = os.path.join(session.work, "office")
    return {
        "10": Target("the probe of 10 controls", [probe], "Probe Window", 0.5, says_ready=True),
        "1000": Target("1,000 controls", ["/usr/bin/python3", controls, "1000"], "Probe Controls", 0.5,
                       says_ready=True),
        "10000": Target("10,000 controls", ["/usr/bin/python3", controls, "10000"], "Probe Controls", 0.5,
                        says_ready=True),
        "firefox": Target("firefox-esr on a page of 2,000 controls", firefox(session.work, 2000), "Many Controls", 3),
        "firefox10000": Target("firefox-esr on a page of 10,000 controls", firefox(session.work, 10000),
                               "Many Controls", 3),
        "writer": Target("LibreOffice Writer", ["/usr/bin/libreoffice", "--writer", "--norestore", "--nologo",
                                                "-env:UserInstallation=file://" + office],
                         "Untitled 1", 3, missing=writer_missing()),
    }


TARGET_NAMES = ("10", "1000", "10000", "firefox", "firefox10000", "writer")


def ask_timed(session, window_id, question):
    """Asks in the panel with window_id in front; the times at which Return
    was pressed, the program began the question's turn (the page's side ends
    there), sent "looking" and the request reached the server (the last
    three None when not seen), and how many controls the request lists."""
    x, y, w, h = PANEL
    xdotool("windowactivate", "--sync", window_id)
    time.sleep(0.5)
    xdotool("windowactivate", "--sync", xdotool("search", "--onlyvisible", "--name", "^Mentovo$").split()[0],
            "key", "Escape")
    xdotool("mousemove", str(x + w // 2), str(y + h - 129), "click", "1")
    xdotool("key", "ctrl+a", "type", "--delay", "15", question)
    events, requests = Lines(session.events), Lines(session.requests)
    if session.keys is None:
        session.keys = KeyPresser()
    returned = now()
    session.keys.chord("Return")
    turn = looking = request = None
    listed = 0
    end_at = now() + 30
    while now() < end_at and (request is None or looking is None):
        for line in events.new():
            if turn is None and '"type":"turn"' in line:
                turn = json.loads(line).get("sent") or now()
            if looking is None and '"mood":"looking"' in line:
                # A build from before the stamp is timed from the line's arrival.
                looking = json.loads(line).get("sent") or now()
        for line in requests.new():
            if request is None and "/anthropic/v1/messages" in line:
                request = now()
                listed = len(set(LISTED.findall(line)))
        if request is not None and looking is None and now() > request + 2:
            break  # the look's line is written soon after the request, or never
        time.sleep(0.002)
    return returned, turn, looking, request, listed


def ask_about(session, window_id, question):
    """The time the look began, or None."""
    session.done_before = session.count(session.events, '"type":"done"')
    _, _, looking, _, _ = ask_timed(session, window_id, question)
    return looking


class Figures:
    """Milliseconds by contender and by first look or repeat."""

    def __init__(self):
        self.times = {}
        self.lost = []
        self.controls = set()

    def add(self, who, first, ms):
        self.times.setdefault((who, first), []).append(ms)

    def get(self, who, first):
        return self.times.get((who, first), [])

    def line(self, who, first):
        return summary(self.get(who, first))

    def ratio(self, who, first):
        mine, program = self.get(who, first), self.get("program", first)
        return statistics.median(mine) / statistics.median(program) if mine and program else float("nan")


def wait_for_target_event(events, title):
    wanted = '"title":"%s' % title
    return wait_for(lambda: any(wanted in line and '"type":"target"' in line for line in events.new()), 10)


def program_looks(session, target, figures, question, repeats):
    events = Lines(session.events)
    window = target.start()
    if window is None:
        figures.lost.append("%s did not show" % target.label)
        return question
    xdotool("windowactivate", "--sync", window)
    wait_for_target_event(events, target.title)
    for i in range(1 + repeats):
        question += 1
        session.done_before = session.count(session.events, '"type":"done"')
        returned, turn, looking, request, listed = ask_timed(session, window, "What is this %d?" % question)
        if request is None:
            figures.lost.append("question %d: %s" % (question, "looked, no request" if looking else "no look"))
        else:
            figures.add("program from Return", i == 0, (request - returned) * 1000)
            if turn is not None:
                figures.add("Return to turn", i == 0, (turn - returned) * 1000)
            if looking is not None:
                figures.add("program", i == 0, (request - looking) * 1000)
            figures.add("program lists", i == 0, listed)
        session.wait_done()
    target.stop()
    return question


def resident_looks(resident, target, figures, repeats):
    if target.start() is None:
        figures.lost.append("%s did not show" % target.label)
        return
    resident.stdin.write("find %d %s\n" % (target.pid, target.title))
    resident.stdin.flush()
    if resident.stdout.readline().strip() == "found":
        for i in range(1 + repeats):
            resident.stdin.write("look %d %d %d %d %d %s\n" % (target.pid, *target.rect(), target.title))
            resident.stdin.flush()
            answer = resident.stdout.readline().split()
            if len(answer) == 4:
                figures.add("resident", i == 0, float(answer[0]))
                figures.add("resident grab", i == 0, float(answer[1]))
                figures.add("resident walk", i == 0, float(answer[2]))
                figures.controls.add(int(answer[3]))
    target.stop()


def pipeline_looks(session, target, figures, repeats):
    if target.start() is None:
        figures.lost.append("%s did not show" % target.label)
        return
    x, y, w, h = target.rect()
    shot = os.path.join(session.work, "pipeline.jpg")
    script = ('xdotool getactivewindow >/dev/null && import -window root -crop "$1" -resize "1280x>" -quality 80 "$2"'
              ' && /usr/bin/python3 "$3" "$4" "$5" 1')
    for i in range(1 + repeats):
        started = now()
        walk = subprocess.run(["sh", "-c", script, "sh", "%dx%d+%d+%d" % (w, h, x, y), shot,
                               os.path.join(HERE, "atspi_walk.py"), str(target.pid), target.title],
                              capture_output=True, text=True, timeout=600)
        ms = (now() - started) * 1000
        counts = [line.split()[1] for line in walk.stdout.splitlines() if line[:1].isdigit()]
        if walk.returncode == 0 and counts:
            figures.add("cold pipeline", i == 0, ms)
            figures.controls.add(int(counts[-1]))
    target.stop()


def report(target, figures):
    controls = "/".join(str(c) for c in sorted(figures.controls)) or "?"
    print("1 look at %s (the Python walk reads %s controls)" % (target.label, controls))
    for first, name in ((True, "first look"), (False, "repeat")):
        print("  %-10s  program %s  |  resident %s (grab %s, walk %s)  |  cold pipeline %s"
              % (name, figures.line("program", first), figures.line("resident", first),
                 figures.line("resident grab", first), figures.line("resident walk", first),
                 figures.line("cold pipeline", first)))
        print("  %-10s  program from Return %s;  resident / program x%.1f, pipeline / program x%.1f"
              % ("", figures.line("program from Return", first), figures.ratio("resident", first),
                 figures.ratio("cold pipeline", first)))
        print("  %-10s  Return to the back end's turn (the page's side) %s" % ("", figures.line("Return to turn", first)))
        print("  %-10s  controls the program's requests list, look by look: %s"
              % ("", " ".join("%d" % n for n in figures.get("program lists", first)) or "-"))
    if figures.lost:
        print("1 look at %s: FAILED %s" % (target.label, "; ".join(figures.lost)))


def figure_look(session, runs, repeats, names, yardsticks=True):
    chosen = targets(session)
    wanted = []
    for name in names:
        target = chosen[name]
        if target.missing:
            print("1 look at %s: skipped, %s" % (target.label, target.missing))
        else:
            wanted.append((target, Figures()))
    question = 0
    for target, figures in wanted:
        for _ in range(runs):
            question = program_looks(session, target, figures, question, repeats)
    # The yardsticks with the program stopped, so neither runs beside the other.
    session.stop_program()
    if yardsticks:
        yardstick_looks(session, wanted, runs, repeats)
    for target, figures in wanted:
        report(target, figures)
        if figures.lost:
            session.failures += 1


def yardstick_looks(session, wanted, runs, repeats):
    resident = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "resident_look.py")], text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    session.children.append(resident)
    resident.stdout.readline()  # "ready"
    for target, figures in wanted:
        for _ in range(runs):
            resident_looks(resident, target, figures, repeats)
            pipeline_looks(session, target, figures, repeats)
    resident.stdin.close()
