#!/usr/bin/env bash
# Installs what the project needs to build, test and run, when it is missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

# An argument names another package list (e.g. debian-packages-fuzz.txt);
# then only that list is installed.
here="$(cd "$(dirname "$0")" && pwd)"
list="${1:-$here/debian-packages.txt}"
mapfile -t packages < <(grep -v '^\s*#' "$list" | tr -s ' \t' '\n' | grep -v '^$')

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

[ "$#" -eq 0 ] || exit 0

# The pages are built with the machine's Node.js (Vite needs 20.19 or newer).
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' 2>/dev/null; then
  echo "setup: Node.js 20.19 or newer is needed to build the pages (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi
