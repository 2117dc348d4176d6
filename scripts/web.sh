#!/usr/bin/env bash
# The game in a web browser: installs what is missing, builds the browser version (WebAssembly +
# WebGL 2) and serves it on this machine.
#
#   bash scripts/web.sh                 build, then serve on http://127.0.0.1:PORT/ (PORT printed)
#   bash scripts/web.sh --port 8080     a fixed port
#   bash scripts/web.sh --host 0.0.0.0  reachable from other devices on the network (a phone)
#   bash scripts/web.sh --build-only    build into build/web/site and stop
#
# Needs Debian's emscripten (installed here when missing, with scripts/deps.sh), Bullet built for
# WebAssembly (scripts/bullet-wasm.sh) and Node.js for the small static server (web/serve.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."

port=0
host=127.0.0.1
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# Debian's emscripten runs its JavaScript tools with the node on the path; they find their modules
# (acorn and friends) in Debian's node tree only when told.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

echo "web: Debian packages"
bash scripts/deps.sh
echo "web: Bullet for WebAssembly"
bash scripts/bullet-wasm.sh
echo "web: building the browser version"
cmake --preset web >/dev/null
cmake --build --preset web -j "${SWL_JOBS:-4}"
site=build/web/site
echo "web: $(du -b "$site/swarmline.wasm" | cut -f1) bytes of WebAssembly, $(du -cb "$site"/* | tail -n1 | cut -f1) bytes in all in $site"

if [ "$serve" -eq 0 ]; then
  exit 0
fi
if [ "$host" != 127.0.0.1 ] && [ "$host" != localhost ]; then
  echo "web: serving beyond this machine on $host: anyone on the network can load the game's files"
fi
exec node web/serve.mjs "$site" "$port" "$host"
