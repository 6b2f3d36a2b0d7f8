#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them, each against its reference, in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXW_TESTS=OFF -DKXW_BENCH=ON
cmake --build "$build" -j "$(nproc)"
for bench in "$build"/bench/*_bench; do
  "$bench" "$@"
done
# The reader's main-thread stalls again under an X server, where a synchronous paint would wait
# for it (on the display of the next step, ended before it).
display="${KXW_BENCH_DISPLAY:-:99}"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
xvfb=$!
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/spread_bench" --stalls "$@" || status=$?
kill "$xvfb"
wait "$xvfb" || true
[ "${status:-0}" -eq 0 ]
# Whole-program timings of Harrowen under Xvfb (its display: $KXW_BENCH_DISPLAY, else :99).
python3 bench/portal_bench.py --build "$build" --display "${KXW_BENCH_DISPLAY:-:99}"
