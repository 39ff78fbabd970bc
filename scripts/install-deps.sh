#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Safe to run again: packages already present are not fetched anew.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql sqlite3
  postgresql iproute2 locales
  libcurl4-openssl-dev libssl-dev ca-certificates libgmime-3.0-dev
  qt6-base-dev
  # The workbench's toolbar icons: the Breeze theme, drawn by the SVG icon
  # engine (libqt6svg6 carries the plugin).
  breeze-icon-theme libqt6svg6
  systemd faketime fonts-dejavu-core
  dovecot-core dovecot-pop3d python3 python3-aiosmtpd python3-pyftpdlib openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
