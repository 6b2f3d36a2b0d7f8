#!/usr/bin/env bash
# Starts the service's local stand-in in the background, then Harrowen against it; when
# Harrowen ends (or this script is stopped) the stand-in ends too.
#   run_client.sh INSTALL_DIR PORT [GUIDE FILE PATH]
# PORT 0 takes a free port. The stand-in serves its data folder INSTALL_DIR/StandInData, made
# from service/data of this source tree at the first run and kept from run to run (so that a
# data update announced in one run is installed at the next start), with sample issues to
# download and read. Its control requests (/__standin/...) need the secret that this run
# keeps in its private state folder (the file "secret"), sent in the header X-Standin-Secret.
set -euo pipefail
root="$1"
port="$2"
shift 2
# The embedded browser's engine refuses its sandbox as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
sourcedata="$(cd "$(dirname "$0")/../service/data" && pwd)"
state="$(mktemp -d)"  # private (0700): the stand-in's port file and secret
data="$root/StandInData"
mkdir -p "$data"
cp -R -n "$sourcedata/." "$data/"  # what the stand-in wrote in earlier runs stays
(umask 077 && od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$state/secret")

"$root/System/standin" --port "$port" --data "$data" --port-file "$state/port" \
  --secret-file "$state/secret" --samples &
standin=$!
stop() {
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
  rm -rf "$state"
}
trap stop EXIT
trap 'exit 130' INT TERM

until [ -s "$state/port" ]; do
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "run_client.sh: the service stand-in did not start" >&2
    exit 1
  fi
  sleep 0.1
done

status=0
"$root/Harrowen" "$@" || status=$?
exit "$status"
