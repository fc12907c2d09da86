#!/usr/bin/env bash
# Installs every Debian package the engine, its tests, benchmarks and fuzz targets need.
# Idempotent and quiet: nothing is fetched when everything is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libopenal-dev libgl-dev libegl-dev libgl1-mesa-dri
  liblua5.1-0-dev libode-dev libtinyxml-dev libvorbis-dev libogg-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  xvfb x11-apps x11-utils xdotool imagemagick fonts-dejavu-core
  zenity
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
