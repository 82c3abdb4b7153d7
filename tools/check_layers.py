#!/usr/bin/env python3
"""Checks that every include in src/ stays within its target's declared
dependencies, and that system headers of the platform stay in the platform's
Linux folder.

usage: check_layers.py LAYERS_TXT SRC_DIR
LAYERS_TXT has one target a line: name|folder,folder|dep,dep (from CMake).
"""
import os
import re
import sys

# Only the Linux platform code may see the desktop's and the OS's own headers.
PLATFORM_ONLY = re.compile(
    r'(X11/|gtk/|gdk/|webkit2/|atspi/|libsecret/|gio/|libayatana|windows\.h|unistd\.h|sys/|'
    r'pthread\.h|signal\.h|fcntl\.h|spawn\.h|poll\.h|dirent\.h|dlfcn\.h|termios\.h)')
# Besides the platform, only the server client talks HTTP.
CURL_FOLDERS = ('src/ai/',)
LINUX_FOLDER = 'src/platform/linux/'
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_layers(path):
    folders, deps = {}, {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            name, dirs, needs = line.split('|')
            deps[name] = [d for d in needs.split(',') if d]
            for d in dirs.split(','):
                if d:
                    folders[d] = name
    return folders, deps


def closure(name, deps):
    seen, todo = set(), [name]
    while todo:
        t = todo.pop()
        for d in deps.get(t, []):
            if d in deps and d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def owner(path, folders):
    """The target whose folder holds the file directly (a folder's files
    belong to it; its sub-folders to their own targets when they have one)."""
    d = os.path.dirname(path)
    while d:
        if d in folders:
            return folders[d]
        d = os.path.dirname(d)
    return None


def check(root, layers_txt, src):
    folders, deps = read_layers(layers_txt)
    allowed = {name: closure(name, deps) | {name} for name in deps}
    problems = []
    for dirpath, _, files in os.walk(src):
        for fname in sorted(files):
            if not fname.endswith(('.cpp', '.hpp', '.h', '.c')):
                continue
            path = os.path.relpath(os.path.join(dirpath, fname), root)
            mine = owner(path, folders)
            with open(os.path.join(root, path), encoding='utf-8') as f:
                text = f.read()
            for kind, header in INCLUDE.findall(text):
                close = '>' if kind == '<' else '"'
                where = f'{path}: #include {kind}{header}{close}'
                if kind == '<':
                    if PLATFORM_ONLY.match(header) and not path.startswith(LINUX_FOLDER):
                        problems.append(f'{where}: only {LINUX_FOLDER} may include it')
                    if header.startswith('curl/') and not path.startswith(CURL_FOLDERS + (LINUX_FOLDER,)):
                        problems.append(f'{where}: only the server client may include it')
                    continue
                theirs = owner('src/' + header, folders)
                if mine is None or theirs is None or theirs in allowed.get(mine, ()):
                    continue
                problems.append(f'{where}: {mine} does not depend on {theirs}')
    return problems


def main():
    layers_txt, src = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.abspath(src))
    problems = check(root, layers_txt, os.path.abspath(src))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) cross the declared layers')
        return 1
    print('every include stays within its target\'s dependencies')
    return 0


if __name__ == '__main__':
    sys.exit(main())
