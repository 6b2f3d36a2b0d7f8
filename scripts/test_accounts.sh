#!/usr/bin/env bash
# Test machines only: the proxy tests start their own SOCKS 5 server (dante) that checks a user
# and a password against the system's accounts, so the test set-up makes a local account that
# cannot log in and is used by nothing else. The run set-up never makes it.
set -euo pipefail
socks_user=kxwsockstest
if ! id "$socks_user" >/dev/null 2>&1; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" useradd --system --no-create-home --shell /usr/sbin/nologin "$socks_user"
  echo "$socks_user:socks-test-only" | "${sudo_cmd[@]}" chpasswd
fi
