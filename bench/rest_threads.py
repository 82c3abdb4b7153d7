#!/usr/bin/python3
"""The main process at rest, thread by thread, for two builds launched in
turn (run it through tests/x11/with_display.sh):

  rest_threads.py BUILD_DIR [BUILD_DIR...] [--seconds 20] [--rounds 3]

For each build and round: the program is started against the stand-in
server, the panel settled and the pointer left still; then over SECONDS the
CPU share and the wake-ups (context switches) of every thread of the main
process are counted, with the panel shown and with everything hidden
(Ctrl+Alt+H). Wake-ups a second do not depend on the machine's load the way
CPU shares do. Figures are medians over the rounds."""
import argparse
import collections
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program as rp  # noqa: E402


def thread_counts(pid):
    """{tid: (name, cpu ticks, voluntary switches)} of a process's threads."""
    out = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/stat" % (base, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("%s/%s/comm" % (base, tid)) as f:
                name = f.read().strip()
            switches = 0
            with open("%s/%s/status" % (base, tid)) as f:
                for line in f:
                    # Each sleep the thread goes into is one voluntary switch.
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[-1])
        except OSError:
            continue
        if int(tid) == pid:
            name = "main thread"
        out[int(tid)] = (name, int(fields[11]) + int(fields[12]), switches)
    return out


def over(pid, seconds):
    """{thread name: (cpu %, wake-ups a second)}, threads of one name summed."""
    before = thread_counts(pid)
    time.sleep(seconds)
    after = thread_counts(pid)
    sums = collections.defaultdict(lambda: [0.0, 0.0])
    for tid, (name, ticks, switches) in after.items():
        t0, s0 = before.get(tid, (name, 0, 0))[1:]
        sums[name][0] += (ticks - t0) * 100.0 / rp.TICK / seconds
        sums[name][1] += (switches - s0) / seconds
    return sums


def one_round(build, seconds):
    session = rp.Session(build)
    try:
        program = session.start_program()
        session.settle_panel()
        rp.xdotool("mousemove", "300", "300")
        time.sleep(4 + rp.PAST_START)
        shown = over(program.pid, seconds)
        rp.xdotool("key", "ctrl+alt+h")
        time.sleep(3)
        hidden = over(program.pid, seconds)
        rp.xdotool("key", "ctrl+alt+h")
        return shown, hidden
    finally:
        session.stop_program()
        session.close()


def report(build, rounds):
    for i, state in enumerate(("panel shown", "everything hidden")):
        names = sorted({n for r in rounds for n in r[i]})
        total_cpu = statistics.median(sum(v[0] for v in r[i].values()) for r in rounds)
        total_wakes = statistics.median(sum(v[1] for v in r[i].values()) for r in rounds)
        print("%s, %s: main process %.2f %% of a core, %.0f wake-ups/s" % (build, state, total_cpu, total_wakes))
        rows = []
        for n in names:
            cpu = statistics.median(r[i].get(n, (0, 0))[0] for r in rounds)
            wakes = statistics.median(r[i].get(n, (0, 0))[1] for r in rounds)
            rows.append((wakes, cpu, n))
        for wakes, cpu, n in sorted(rows, reverse=True):
            if wakes >= 0.5 or cpu >= 0.01:
                print("    %-18s %6.2f %%  %7.1f wake-ups/s" % (n, cpu, wakes))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run this through tests/x11/with_display.sh")
    print("rest threads, %s, %d cores, load %.1f %.1f %.1f" % (time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
                                                                *os.getloadavg()), flush=True)
    results = {b: [] for b in args.builds}
    for _ in range(args.rounds):
        for build in args.builds:
            results[build].append(one_round(os.path.abspath(build), args.seconds))
    print("load at the end %.1f %.1f %.1f" % os.getloadavg())
    for build in args.builds:
        report(build, results[build])


if __name__ == "__main__":
    main()
