#!/usr/bin/python3
"""real_program.py's rest and neighbour figures for a build and its baseline,
round after round, each round running both on displays of their own at the
same moment (so a shared machine's load falls on both alike); then the
median of each figure beside the baseline's. Starts its own displays:

  before_after.py BASE_BUILD BUILD [--rounds 7] [--seconds 20] [--only rest,neighbour]

Every round's full output is kept in the folder printed at the start."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_DISPLAY = os.path.join(HERE, "..", "tests", "x11", "with_display.sh")

FIGURES = [
    ("shown, pointer still", re.compile(r"^2 rest, pointer still: program ([\d.]+) %")),
    ("shown, moved once", re.compile(r"^2 rest, pointer moved once: program ([\d.]+) %")),
    ("everything hidden", re.compile(r"^2 rest, everything hidden: program ([\d.]+) %")),
    ("display (X, compositor), still", re.compile(r"^2 rest, pointer still: .*\|  display ([\d.]+) %")),
    ("bare WebKitGTK window", re.compile(r"^2 rest, bare WebKitGTK window.*: bare ([\d.]+) %")),
    ("neighbour walk at rest (x alone)", re.compile(r"^  beside the program, at rest: .*\(x([\d.]+)\)")),
    ("neighbour walk after a look", re.compile(r"^  beside the program, right after a look: .*\(x([\d.]+)\)")),
    ("neighbour walk later", re.compile(r"^  beside the program, \d+ s after the look: .*\(x([\d.]+)\)")),
]


def start(build, seconds, only, out_path):
    out = open(out_path, "w")
    return subprocess.Popen([WITH_DISPLAY, "/usr/bin/python3", os.path.join(HERE, "real_program.py"), build,
                             "--seconds", str(seconds), "--runs", "2", "--only", only],
                            stdout=out, stderr=subprocess.STDOUT)


def figures(path):
    found = {}
    for line in open(path):
        for name, pattern in FIGURES:
            m = pattern.search(line)
            if m:
                found[name] = float(m.group(1))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--only", default="rest,neighbour")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="mentovo-before-after-")
    loads = [os.getloadavg()[0]]
    print("before/after, %s, %d cores, load %.1f %.1f %.1f, outputs in %s"
          % (time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(), *os.getloadavg(), folder), flush=True)
    seen = {"base": [], "build": []}
    for r in range(args.rounds):
        runs = {}
        for which, build in (("base", args.base), ("build", args.build)):
            path = os.path.join(folder, "%s-%d.txt" % (which, r + 1))
            runs[which] = (start(os.path.abspath(build), args.seconds, args.only, path), path)
        for which, (process, path) in runs.items():
            process.wait()
            got = figures(path)
            seen[which].append(got)
            print("round %d %-5s %s" % (r + 1, which, ", ".join("%s %.2f" % kv for kv in got.items())), flush=True)
        loads.append(os.getloadavg()[0])
    print("load during the rounds: %s" % " ".join("%.1f" % v for v in loads))
    print("%-34s %22s %22s" % ("figure (median, min-max)", "baseline", "this build"))
    for name, _ in FIGURES:
        cells = []
        for which in ("base", "build"):
            values = [g[name] for g in seen[which] if name in g]
            cells.append("%.2f (%.2f-%.2f) n=%d" % (statistics.median(values), min(values), max(values), len(values))
                         if values else "none")
        print("%-34s %22s %22s" % (name, *cells))


if __name__ == "__main__":
    sys.exit(main())
