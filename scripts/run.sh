#!/usr/bin/env bash
# Prepares the machine, builds the optimised run build, installs the install tree pointed at
# the service's local stand-in, and starts the stand-in and Harrowen. The install folder is
# $KXW_INSTALL_DIR, else ~/KXW; the stand-in's port is $KXW_SERVICE_PORT, else 8626.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKXW_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
root="${KXW_INSTALL_DIR:-$HOME/KXW}"
port="${KXW_SERVICE_PORT:-8626}"
KXW_SERVICE_URL="http://127.0.0.1:$port" bash scripts/install.sh "$build" "$root"

exec bash scripts/run_client.sh "$root" "$port" "$@"
