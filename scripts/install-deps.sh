#!/usr/bin/env bash
# Installs the Debian packages Torvale needs to build, run and test.
# Quick when everything is there already: only missing packages go to apt-get.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev
  # Qt Charts; its CMake files ask for Qt OpenGL's, which Debian ships apart.
  qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev sqlite3 libpq-dev libcurl4-openssl-dev
  libcsv-dev
  libxlsxwriter-dev unzip
  dpkg-dev file
  postgresql postgresql-client vsftpd openssl
  xvfb xauth fonts-dejavu-core adwaita-icon-theme
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
