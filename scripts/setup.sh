#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the system needs.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache mold clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev
  libtorrent-rasterbar-dev libboost-dev libssl-dev
  libcurl4-openssl-dev
  libpoppler-private-dev poppler-data poppler-utils
  libdjvulibre-dev djvulibre-bin
  libjpeg62-turbo-dev
  libzip-dev zipcmp zipmerge ziptool
  libsqlite3-dev
  libx11-dev libxcb1-dev xvfb xdotool
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming
  qt6-translations-l10n
  xdg-utils shared-mime-info desktop-file-utils libglib2.0-bin
  alsa-utils
  python3 python3-pyftpdlib
  microsocks
  transmission-cli
  wget
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# An earlier test set-up made a system account (no home, no login shell) for its SOCKS proxy to
# check passwords against; the proxy tests no longer need one. Remove it where it was made.
old_socks_user=kxwsockstest
if entry="$(getent passwd "$old_socks_user")"; then
  IFS=: read -r _ _ uid _ _ _ shell <<<"$entry"
  if [ "$uid" -lt 1000 ] && [ "$shell" = /usr/sbin/nologin ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" userdel "$old_socks_user"
  fi
fi
