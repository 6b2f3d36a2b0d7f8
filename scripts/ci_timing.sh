#!/usr/bin/env bash
# Times CI as a new two-core machine would run it: .ci/run on a fresh clone of this
# repository's HEAD, pinned to two cores, without the compiler cache. Prints the time of
# set-up, configuration, build and tests, then every test's wall-clock and processor time,
# longest first (a test that mostly waits uses little processor time).
#   scripts/ci_timing.sh [work folder]     (default: a new temporary folder)
#   KXW_CI_CPUS=0,1 picks the cores (taskset's list).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d)}
cpus=${KXW_CI_CPUS:-0,1}
mkdir -p "$work"
rm -rf "$work/clone"
git clone -q --no-local "$repo" "$work/clone"
log="$work/ci.log"
cpu_table="$work/test_cpu.tsv"

started=$SECONDS
status=0
(cd "$work/clone" && CCACHE_DISABLE=1 taskset -c "$cpus" \
  python3 "$repo/scripts/ci_test_cpu.py" "$cpu_table" -- .ci/run) > "$log" 2>&1 || status=$?
total=$((SECONDS - started))

echo "CI on cores $cpus of $(nproc) (load average now: $(cut -d' ' -f1-3 /proc/loadavg)), log: $log"
grep '^== ' "$log" || true
awk -v total="$total" -v status="$status" \
  'BEGIN { printf "== total: %d s wall (%.1f min), exit status %d\n", total, total / 60, status }'

# ctest's lines: "  12/774 Test  #34: Suite.Case .........   Passed    1.23 sec"
awk -F'\t' 'NR == FNR { cpu[$1] += $2; next }
  / Test +#[0-9]+: / {
    name = $0; sub(/^.* Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name)
    wall = $0; sub(/ sec.*$/, "", wall); sub(/^.* /, "", wall)
    result = $0; sub(/^.*\.\.\.+ */, "", result); sub(/ +[0-9.]+ sec.*$/, "", result)
    printf "%9.1f %9.1f  %-8s %s\n", wall, cpu[name], result, name
  }' "$cpu_table" "$log" | sort -rn > "$work/tests.txt"
awk '{ wall += $1; cpu += $2 } END {
  printf "== tests: %d, sum of wall-clock %.0f s, sum of processor time %.0f s\n", NR, wall, cpu }' \
  "$work/tests.txt"
echo "   wall s     CPU s  result   test (all in $work/tests.txt)"
head -40 "$work/tests.txt"
echo "Tests without a GoogleTest name (processor seconds, command):"
awk -F'\t' '$1 !~ /^[A-Za-z0-9_\/]+\.[A-Za-z0-9_\/]+$/ { printf "%9.1f  %s\n", $2, $1 }' "$cpu_table"
exit "$status"
