#!/usr/bin/env bash
# Prepares the machine, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKXW_SANITIZE=ON -DKXW_TESTS=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
