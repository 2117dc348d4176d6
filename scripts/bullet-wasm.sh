#!/usr/bin/env bash
# Builds Bullet (collision, dynamics, linear math) for WebAssembly from Debian's source package and
# installs it under a prefix the web build reads. Nothing of Bullet is kept in the repository: the
# source comes from the same Debian archive the machine already installs from.
#
#   bash scripts/bullet-wasm.sh [PREFIX]     (default: build/web-deps/bullet)
#
# Idempotent: a prefix that already holds the three libraries for this source version is left as
# it is; the unpacked source is reused; the deb-src entry is added only where none exists.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PREFIX=${1:-$ROOT/build/web-deps/bullet}
WORK=$ROOT/build/web-deps/bullet-src
# Debian's emscripten runs its JavaScript tools with the node on the path; they find their modules
# (acorn and friends) in Debian's node tree only when told.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

say() { echo "bullet-wasm: $*"; }

if ! command -v emcmake >/dev/null; then
  say "installing Debian's emscripten"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends emscripten
fi

version=$(apt-cache policy libbullet-dev 2>/dev/null | awk '/Candidate:/ {print $2}')
stamp=$PREFIX/.debian-source-version
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] &&
   [ -f "$PREFIX/lib/libBulletDynamics.a" ] && [ -f "$PREFIX/lib/libBulletCollision.a" ] &&
   [ -f "$PREFIX/lib/libLinearMath.a" ]; then
  say "already built (Debian source $version) in $PREFIX"
  exit 0
fi

src=$(find "$WORK" -maxdepth 1 -mindepth 1 -type d -name 'bullet-*' 2>/dev/null | head -n1 || true)
if [ -z "$src" ]; then
  # apt-get source needs a deb-src line for the archive the binary packages come from.
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "adding a deb-src entry for the machine's Debian archive"
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    uri=$(grep -rhsE '^URIs:.*debian/?$|^deb .*debian/? ' /etc/apt/sources.list /etc/apt/sources.list.d/ |
          grep -v security | head -n1 | sed -E 's/^URIs: *//; s/^deb +(\[[^]]*\] +)?//; s/ .*//' || true)
    uri=${uri:-http://deb.debian.org/debian}
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$suite" | $SUDO tee /etc/apt/sources.list.d/swarmline-src.sources >/dev/null
    $SUDO apt-get update -qq
  fi
  if ! command -v dpkg-source >/dev/null; then
    say "installing dpkg-dev (unpacks source packages)"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev
  fi
  mkdir -p "$WORK"
  say "fetching Debian's source package of Bullet into $WORK"
  (cd "$WORK" && apt-get source -qq bullet >/dev/null)
  src=$(find "$WORK" -maxdepth 1 -mindepth 1 -type d -name 'bullet-*' | head -n1)
fi
say "building $(basename "$src") for WebAssembly into $PREFIX"

# Only the three libraries the host links; no demos, extras, tests or double precision.
emcmake cmake -S "$src" -B "$WORK/build" -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
  -DINSTALL_LIBS=ON -DINSTALL_EXTRA_LIBS=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
  -DUSE_DOUBLE_PRECISION=OFF -DUSE_SOFT_BODY_MULTI_BODY_DYNAMICS_WORLD=OFF >"$WORK/configure.log"
cmake --build "$WORK/build" -j4 --target BulletDynamics BulletCollision LinearMath >"$WORK/build.log"
mkdir -p "$PREFIX/lib" "$PREFIX/include/bullet"
for lib in BulletDynamics BulletCollision LinearMath; do
  cp "$(find "$WORK/build" -name "lib$lib.a" | head -n1)" "$PREFIX/lib/"
done
# Headers as Debian lays them out (include/bullet/...), copied from the source tree.
(cd "$src/src" && find . -name '*.h' -print0 | xargs -0 cp --parents -t "$PREFIX/include/bullet")
echo "$version" >"$stamp"
say "done: $(du -sh "$PREFIX/lib" | cut -f1) of static libraries in $PREFIX/lib"
