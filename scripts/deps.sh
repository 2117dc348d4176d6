#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, only those that are missing.
# Safe to run again and again; needs root (or sudo) only when something has to be installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libbullet-dev libsdl2-dev libepoxy-dev libegl-dev libgles-dev
  libgl1-mesa-dri libegl-mesa0
  libstb-dev fonts-dejavu-core nlohmann-json3-dev libcli11-dev libfmt-dev
  libsigc++-3.0-dev
  # The browser build (scripts/web.sh) and its tests in a real browser.
  emscripten dpkg-dev chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "deps: done"
