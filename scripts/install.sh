#!/usr/bin/env bash
# Installs a build into an install tree and prepares it: registers the controls and records
# the tree's place in the registry store.
#   install.sh BUILD_DIR INSTALL_DIR
set -euo pipefail
build="$1"
root="$2"

cmake --install "$build" --prefix "$root"
mkdir -p "$root/Reader" "$root/System" "$root/default" "$root/MyData"
for control in "$root"/*.so; do
  [ -e "$control" ] && "$root/System/regsvr" "$control"
done
"$root/System/installtree" "$root"
