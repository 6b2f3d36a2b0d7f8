#!/usr/bin/env bash
# Prepares the machine, builds the optimised run build, installs the install tree and starts
# the main program. The install folder is $KXW_INSTALL_DIR, else ~/KXW.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXW_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
root="${KXW_INSTALL_DIR:-$HOME/KXW}"
bash scripts/install.sh "$build" "$root"

if [ -x "$root/Harrowen" ]; then
  exec "$root/Harrowen" "$@"
elif [ -x "$root/Reader/Pagrin" ]; then
  exec "$root/Reader/Pagrin" "$root/MyData/样刊2026-12-13A01.KXW"
else
  echo "The install tree is ready in $root; it holds no program to start yet."
fi
