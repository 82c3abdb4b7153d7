#!/usr/bin/python3
"""CPU of the program at rest, builds side by side, per process and thread.

Each round launches every build in turn (so a shared machine's load falls on
all of them alike), lets it settle, then counts SECONDS with the panel shown
and pointer still, and SECONDS with everything hidden. Prints every reading,
then the median per build. Run it through tests/x11/with_display.sh:

  rest_side_by_side.py BUILD_DIR [BUILD_DIR...] [--seconds 20] [--rounds 3]
                       [--threads] [--hold SECONDS [--hidden]]

--hold keeps the first build running, shown, for that long after it
settled (to attach perf to it), printing the process ids, and then exits;
with --hidden, everything is hidden first."""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_program as rp  # noqa: E402


def thread_ticks(pid):
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                head, tail = f.read().rsplit(")", 1)
            fields = tail.split()
            name = head.split("(", 1)[1]
            out[(pid, int(tid), name)] = int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return out


def threads_over(pids, seconds):
    before = {}
    for p in pids:
        before.update(thread_ticks(p))
    started = rp.now()
    time.sleep(seconds)
    spent = rp.now() - started
    after = {}
    for p in pids:
        after.update(thread_ticks(p))
    return {k: 100.0 * (after[k] - before[k]) / rp.TICK / spent for k in before if k in after}


def show(label, shares, pids):
    total = sum(shares[p] for p in pids if p in shares)
    parts = ", ".join("%s %.2f" % (rp.comm(p), shares[p]) for p in pids if p in shares)
    print("  %-7s %6.2f %%  (%s)" % (label, total, parts), flush=True)
    return total


def show_threads(shares):
    busy = sorted(((v, k) for k, v in shares.items() if v > 0.02), reverse=True)
    print("    threads: " + ", ".join("%s/%s %.2f" % (rp.comm(k[0]), k[2], v) for v, k in busy[:10]), flush=True)


def settle(session):
    session.start_program()
    session.settle_panel()
    # A pointer that does not move sends the overlay no cursor, and its
    # companion stays away: every launch sees a move.
    rp.xdotool("mousemove", "200", "200")
    time.sleep(0.3)
    rp.xdotool("mousemove", "300", "300")
    time.sleep(6)
    return rp.tree(session.program.pid)


def measure(session, seconds, threads):
    pids = settle(session)
    panel = rp.window_named("Mentovo")
    shown = rp.cpu_over(pids, seconds)
    a = show("shown" if panel else "shown?", shown, pids)
    if not panel or not rp.window_named("Mentovo"):
        print("    (the panel was not on screen for the whole count)", flush=True)
    if threads:
        show_threads(threads_over(pids, seconds))
    rp.xdotool("key", "ctrl+alt+h")
    time.sleep(3)
    hidden = rp.cpu_over(pids, seconds)
    b = show("hidden", hidden, pids)
    if threads:
        show_threads(threads_over(pids, seconds))
    session.stop_program()
    return a, b


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--threads", action="store_true")
    parser.add_argument("--hold", type=float, default=0)
    parser.add_argument("--hidden", action="store_true", help="with --hold: hide everything first")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run this through tests/x11/with_display.sh")
    sessions = [rp.Session(os.path.abspath(b)) for b in args.builds]
    try:
        if args.hold:
            pids = settle(sessions[0])
            if args.hidden:
                rp.xdotool("key", "ctrl+alt+h")
            print("holding:", " ".join("%s=%d" % (rp.comm(p), p) for p in pids), flush=True)
            time.sleep(args.hold)
            return
        results = {b: ([], []) for b in args.builds}
        for r in range(args.rounds):
            for build, session in zip(args.builds, sessions):
                print("round %d, %s, load %.1f" % (r + 1, build, os.getloadavg()[0]), flush=True)
                shown, hidden = measure(session, args.seconds, args.threads)
                results[build][0].append(shown)
                results[build][1].append(hidden)
        for build, (shown, hidden) in results.items():
            print("%s: shown %s, hidden %s" % (build, rp.summary(shown, "%"), rp.summary(hidden, "%")))
    finally:
        for s in sessions:
            s.stop_program()
            s.close()


if __name__ == "__main__":
    main()
