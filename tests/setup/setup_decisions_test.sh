#!/bin/bash
# tools/setup.sh's decisions on made-up machines: a dpkg status file says what
# is installed, and a stand-in apt-get logs what it is asked and, simulating,
# says which packages an install would remove.
#   setup_decisions_test.sh <source folder>
set -u

source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "not ok - $*"; failures=$((failures + 1)); }

# status PACKAGE...: a dpkg admin folder in which exactly these are installed.
status() {
  local dir="$work/dpkg-$RANDOM$RANDOM" p
  mkdir -p "$dir"
  for p in "$@"; do
    printf 'Package: %s\nStatus: install ok installed\nVersion: 1\nArchitecture: all\nMaintainer: x <x@x>\nDescription: x\n\n' "$p"
  done >"$dir/status"
  echo "$dir"
}

# The stand-in apt-get: simulating an install that names a -nogui package on
# a machine with the full suite's core (APT_FULL_CORE=1), it removes that
# core, as Debian's conflicts make apt do.
cat >"$work/apt-get" <<'APT'
#!/bin/bash
echo "$*" >>"$APT_LOG"
case " $* " in
  *" -s "*)
    for p in "$@"; do
      case "$p" in *-nogui) [ "$APT_FULL_CORE" = 1 ] && echo "Remv libreoffice-core [4:7.4.7-1]";; esac
      [ "$p" = "$APT_REMOVES_FOR" ] && echo "Remv something-kept [1]"
    done
    echo "Inst $*"
    ;;
esac
exit 0
APT
chmod +x "$work/apt-get"
export APT_LOG="$work/apt.log" APT_REMOVES_FOR=none APT_FULL_CORE=0 SETUP_APT_GET="$work/apt-get"

# setup ADMINDIR ARGS...: runs setup.sh on that machine; its output in $out.
setup() {
  local admindir=$1
  shift
  : >"$APT_LOG"
  out=$(SETUP_DPKG_ADMINDIR="$admindir" bash "$source/tools/setup.sh" "$@" 2>&1)
  code=$?
}

full_suite=(libreoffice-core libreoffice-writer libreoffice-calc libreoffice-impress
  libreoffice-draw libreoffice-math libreoffice-gtk3)

# 1. The whole list on a machine that has everything, with the full office
#    suite in place of the -nogui one: nothing to install, apt never called.
mapfile -t everything < <(grep -v '^\s*#' "$source/tools/debian-packages.txt" | tr -s ' \t' '\n' |
  grep -v '^$' | grep -v '^libreoffice-' | cut -d'|' -f1 | sort -u)
setup "$(status "${everything[@]}" "${full_suite[@]}")" --plan
[ "$code" = 0 ] && [ -z "$out" ] || fail "the full suite counts as there: $out"
[ -s "$APT_LOG" ] && fail "apt-get was called: $(cat "$APT_LOG")"

# 1b. The same with only the headless suite: it is kept, nothing is added
#     for Writer's window (the full suite would have to replace it).
headless_suite=(libreoffice-core-nogui libreoffice-writer-nogui libreoffice-calc-nogui
  libreoffice-impress-nogui)
setup "$(status "${everything[@]}" "${headless_suite[@]}")" --plan
[ "$code" = 0 ] && [ -z "$out" ] || fail "the headless suite counts as there: $out"
[ -s "$APT_LOG" ] && fail "apt-get was called: $(cat "$APT_LOG")"

# 1c. No office suite at all: the full one, with Writer's GTK 3 face.
setup "$(status "${everything[@]}")" --plan
[ "$out" = "setup: would install libreoffice-core libreoffice-writer libreoffice-calc libreoffice-impress libreoffice-gtk3" ] ||
  fail "a machine without an office suite: $out"

lists="$work/office.txt"
printf '# office\nlibreoffice-core-nogui|libreoffice-core libreoffice-writer-nogui|libreoffice-writer\npoppler-utils\n' >"$lists"

# 2. Nothing of the suite: the first alternatives are chosen.
setup "$(status)" --plan "$lists"
[ "$out" = "setup: would install libreoffice-core-nogui libreoffice-writer-nogui poppler-utils" ] ||
  fail "a bare machine: $out"

# 3. The full core without its writer: the writer that keeps the core.
APT_FULL_CORE=1 setup "$(status libreoffice-core poppler-utils)" --plan "$lists"
[ "$out" = "setup: would install libreoffice-writer" ] || fail "a core without writer: $out"

# 4. Installing: apt is asked with --no-remove, after a simulation.
APT_FULL_CORE=1 setup "$(status libreoffice-core libreoffice-writer)" "$lists"
[ "$code" = 0 ] || fail "installing poppler-utils failed: $out"
grep -q -- '-s -q install poppler-utils' "$APT_LOG" || fail "no simulation first: $(cat "$APT_LOG")"
grep -q -- 'install -y -qq --no-remove poppler-utils' "$APT_LOG" || fail "no install: $(cat "$APT_LOG")"

# 5. An install apt would pay for with a removal is refused, and nothing is installed.
APT_FULL_CORE=1 APT_REMOVES_FOR=poppler-utils setup "$(status libreoffice-core libreoffice-writer)" "$lists"
[ "$code" != 0 ] || fail "an install that removes something was not refused"
echo "$out" | grep -q "would remove something-kept" || fail "the refusal does not say why: $out"
grep -q -- 'install -y' "$APT_LOG" && fail "installed despite the removal: $(cat "$APT_LOG")"

[ "$failures" = 0 ] && echo "ok - setup keeps what the machine has"
exit "$failures"
