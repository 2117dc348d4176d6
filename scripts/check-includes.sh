#!/usr/bin/env bash
# The layers' fences, checked on the includes of every source file:
#   engine/                      includes nothing of game/
#   game/framework/              includes no other game folder (a signal record forward-declares
#                                its owner)
#   game/save, utils, services   include none of the gameplay folders (crowd, track, flow, ui,
#                                audio, samples, sim)
# Prints each include that crosses a fence and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
check() {  # folder, pattern of forbidden include paths, what the fence says
  local folder="$1" forbidden="$2" rule="$3"
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($forbidden)" "$folder" || true)
  if [ -n "$hits" ]; then
    echo "check-includes: $rule:"
    echo "$hits" | sed 's/^/  /'
    status=1
  fi
}

check engine 'game/' 'the engine includes nothing of the game'
check game/framework 'game/(crowd|track|flow|ui|audio|samples|sim|save|utils|services)/' \
  'the framework includes no other game folder'
for lower in save utils services; do
  check "game/$lower" 'game/(crowd|track|flow|ui|audio|samples|sim)/' \
    "game/$lower includes none of the gameplay folders"
done
[ "$status" -eq 0 ] && echo "check-includes: every fence holds"
exit "$status"
