#!/usr/bin/env bash
# The browser build's tests in a real browser: builds the site (scripts/web.sh --build-only),
# installs playwright-core from the npm registry (it never downloads a browser) and runs
# tests/web against Debian's headless chromium on a server bound to 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! command -v npm >/dev/null; then
  echo "web-test: installing Debian's npm"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node --test tests/web/
