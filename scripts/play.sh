#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game: in a window when a
# display exists, otherwise a headless run that plays a level by itself and reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target swarmline
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/app/swarmline "$@"
else
  exec ./build/release/app/swarmline --headless --autoplay --frames 3600 "$@"
fi
