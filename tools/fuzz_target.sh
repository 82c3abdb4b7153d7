#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz_target.sh BUILD_DIR TARGET SECONDS.
# Prints the run's totals; on a finding, the end of its log, and fails.
set -euo pipefail
build=$1 target=$2 seconds=$3
mkdir -p "$build/corpus/$target" "$build/findings"
echo "fuzz: $target for $seconds s"
log=$build/fuzz-$target.log
# A connector's line may nest far deeper than libFuzzer's usual 4 KB can
# spell: the MCP frame target takes inputs long enough to reach where a
# recursive reader would break.
longer=()
if [ "$target" = mcp_frame ]; then longer=(-max_len=1048576); fi
if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${longer[@]}" \
    -artifact_prefix="$build/findings/$target-" "$build/corpus/$target" "fuzz/corpus/$target" \
    2>"$log"; then
  tail -40 "$log"
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/$target: /"
