#!/usr/bin/env bash
# Installs DIR/node_modules from DIR/package-lock.json only when the lock file
# differs from the one installed last; with --pages, then builds the pages
# into DIR/dist only when their sources differ from the last build's. Both
# happen under a lock on the lock file, so two make commands in one checkout
# take turns instead of one wiping node_modules under the other.
#   tools/npm_ci_once.sh DIR [--pages]
set -euo pipefail

dir=$1
pages=${2:-}
cd "$dir"
# npm ci never writes the lock file, so it stays the same file while held.
exec 9<package-lock.json
flock 9

stamps=node_modules/.mentovo
if ! cmp -s package-lock.json "$stamps/installed-lock.json"; then
  npm ci --no-audit --no-fund --loglevel=error
  mkdir -p "$stamps"
  cp package-lock.json "$stamps/installed-lock.json"
fi

[ "$pages" = --pages ] || exit 0

# The pages' sources: everything but what is built, installed or only tested.
sources() {
  find . \( -name node_modules -o -name dist -o -name test-results -o -path ./test \) -prune \
    -o -type f "$@" -print0
}
stamp="$stamps/pages-sources"
[ -f dist/panel.html ] && [ -f "$stamp" ] && [ -z "$(sources -newer "$stamp" | head -c1)" ] && exit 0
# Something was touched: its content decides. The stamp takes the time from
# before the sources were read, so that an edit meanwhile counts next time.
mkdir -p "$stamps"
marker=$(mktemp "$stamps/pages-sources.XXXXXX")
sum=$(sources | sort -z | xargs -0 sha1sum | sha1sum | cut -d' ' -f1)
if [ ! -f dist/panel.html ] || [ "$sum" != "$(cat "$stamp" 2>/dev/null)" ]; then
  # Its size advice is for the pages' developers: kept in a log, shown on failure.
  npm run -s build >"$stamps/pages-build.log" 2>&1 || { cat "$stamps/pages-build.log" >&2; exit 1; }
fi
echo "$sum" >"$stamp"
touch -r "$marker" "$stamp"
rm -f "$marker"
