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
# Whole-program timings of Harrowen under Xvfb (its display: $KXW_BENCH_DISPLAY, else :99).
python3 bench/portal_bench.py --build "$build" --display "${KXW_BENCH_DISPLAY:-:99}"
