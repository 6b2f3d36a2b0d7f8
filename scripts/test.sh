#!/usr/bin/env bash
# Prepares the machine, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test through ctest. Each phase ends with its wall-clock and processor seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_started=$SECONDS
phase_cpu=0
phase_times=$(mktemp)
trap 'rm -f "$phase_times"' EXIT
# Prints the time of the phase that just ended: wall clock, and processor time of the
# programs it ran (the shell's `times`, read in this shell and not in a subshell).
phase_done() {
  local cpu
  times > "$phase_times"
  cpu=$(awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
    "$phase_times")
  awk -v name="$1" -v wall=$((SECONDS - phase_started)) -v cpu="$cpu" -v before="$phase_cpu" \
    'BEGIN { printf "== %s: %d s wall, %.0f CPU-s\n", name, wall, cpu - before }'
  phase_started=$SECONDS
  phase_cpu=$cpu
}

bash scripts/setup.sh
phase_done setup
bash scripts/check_format.sh
phase_done format

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKXW_SANITIZE=ON -DKXW_TESTS=ON
phase_done configure
# The layer check reads the targets' links and include folders from this configure.
python3 scripts/check_client_layers.py "$build"
phase_done layers
cmake --build "$build" -j "$(nproc)"
phase_done build

# Two "cpu" slots a core: a test that keeps a core busy takes two, one that mostly waits takes
# one (cmake/Testing.cmake), so ctest may start twice as many tests as there are cores.
cores=$(nproc)
slots=$((cores * 2))
spec="$PWD/$build/cpu_slots.json"
cat > "$spec" <<EOF
{"version": {"major": 1, "minor": 0}, "local": [{"cpu": [{"id": "0", "slots": $slots}]}]}
EOF
# A case that fails is run once more; its first failure stays in the log above the second run,
# and a case that fails twice fails the run. Races at a process's end that lie outside our code
# have failed single cases (Qt ended its pooled threads unjoined, and the leak check at exit
# reported a thread's data: the programs now end those threads themselves, win::EndPooledThreads).
# A case that passed only on its second run is named in the last lines, not only in the log.
ctest_log=$(mktemp)
trap 'rm -f "$phase_times" "$ctest_log"' EXIT
status=0
ctest --test-dir "$build" -j "$slots" --resource-spec-file "$spec" \
  --output-on-failure --repeat until-pass:2 | tee "$ctest_log" || status=$?
phase_done tests
python3 scripts/second_run_passes.py "$ctest_log"
exit "$status"
