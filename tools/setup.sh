#!/usr/bin/env bash
# Installs what the project needs to build, test and run, when it is missing.
# Safe to run again: it does nothing when everything is there. It never
# removes or replaces a package the machine has: a package list entry
# "a|b" is satisfied by either (the first is installed when neither is), and
# an install that apt would pay for with a removal is refused.
#   tools/setup.sh [--plan] [PACKAGE LIST]
# An argument names another package list (e.g. debian-packages-fuzz.txt);
# then only that list is installed. --plan prints what would be installed and
# stops. SETUP_DPKG_ADMINDIR (a folder holding a dpkg "status" file) and
# SETUP_APT_GET (a command standing in for apt-get) let a test run the
# decisions on a made-up machine.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
plan=0
if [ "${1:-}" = --plan ]; then
  plan=1
  shift
fi
list="${1:-$here/debian-packages.txt}"
mapfile -t wanted < <(grep -v '^\s*#' "$list" | tr -s ' \t' '\n' | grep -v '^$')

dpkg_args=()
[ -z "${SETUP_DPKG_ADMINDIR:-}" ] || dpkg_args=(--admindir="$SETUP_DPKG_ADMINDIR")
# A simulation needs no root; an install does.
apt_get=(apt-get)
as_root=()
if [ -n "${SETUP_APT_GET:-}" ]; then
  apt_get=("$SETUP_APT_GET")
elif [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# Every name the list mentions, asked about in one call.
mapfile -t names < <(printf '%s\n' "${wanted[@]}" | tr '|' '\n' | sort -u)
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query "${dpkg_args[@]}" -W -f='${Package} ${db:Status-Status}\n' "${names[@]}" 2>/dev/null || true)

has_any() {
  local alternative
  for alternative in ${1//|/ }; do
    [ -n "${installed[$alternative]:-}" ] && return 0
  done
  return 1
}

# The packages apt would remove to install the given ones.
removals() {
  "${apt_get[@]}" -s -q install "$@" 2>/dev/null |
    sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' '
}

# The first alternative that can come without a removal; the first one when
# apt cannot tell (the whole install is checked again below).
pick() {
  local alternatives=(${1//|/ }) alternative
  [ "${#alternatives[@]}" -gt 1 ] || { echo "$1"; return; }
  for alternative in "${alternatives[@]}"; do
    [ -z "$(removals "$alternative")" ] && { echo "$alternative"; return; }
  done
  echo "${alternatives[0]}"
}

missing=()
for entry in "${wanted[@]}"; do
  has_any "$entry" || missing+=("$entry")
done
[ "${#missing[@]}" -eq 0 ] || [ "$plan" -eq 1 ] || "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" update -qq

chosen=()
for entry in "${missing[@]}"; do chosen+=("$(pick "$entry")"); done

if [ "$plan" -eq 1 ]; then
  [ "${#chosen[@]}" -eq 0 ] || echo "setup: would install ${chosen[*]}"
  exit 0
fi

if [ "${#chosen[@]}" -gt 0 ]; then
  removed=$(removals "${chosen[@]}")
  if [ -n "$removed" ]; then
    echo "setup: installing ${chosen[*]} would remove ${removed% }, which this machine has; nothing was installed." >&2
    echo "setup: install what is missing by hand, or an alternative that keeps those packages." >&2
    exit 1
  fi
  echo "setup: installing ${chosen[*]}"
  # --no-remove: apt stops rather than remove anything, should the check above miss it.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-remove "${chosen[@]}"
fi

[ "$#" -eq 0 ] || exit 0

# The pages are built with the machine's Node.js (Vite needs 20.19 or newer).
# Read from `node --version`, which answers without starting a script engine.
found=$(node --version 2>/dev/null || echo none)
IFS=. read -r major minor _ <<<"${found#v}"
if ! [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] ||
  ! ((major > 20 || (major == 20 && minor >= 19))); then
  echo "setup: Node.js 20.19 or newer is needed to build the pages (found: $found)" >&2
  exit 1
fi
