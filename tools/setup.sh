#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang-14 libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libopenal-dev libsndfile1-dev libkissfft-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  python3 python3-aiosmtpd openssl
  xvfb xauth time x11-utils xfonts-base xdotool libx11-dev openbox
  sox libsox-fmt-all espeak-ng
  fonts-dejavu-core fonts-comfortaa
  desktop-file-utils dpkg-dev file appstream lintian
  python3-pil librsvg2-bin
  # The demo's links (store pages, the privacy page, the maker's apps):
  # xdg-open hands them to a web browser, which a bare machine lacks.
  xdg-utils dillo
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
