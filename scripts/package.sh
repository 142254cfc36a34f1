#!/usr/bin/env bash
# Builds the Debian package reader-config_<version>_<arch>.deb in its own build
# folder (build-deb/, or $PACKAGE_BUILD_DIR), with Debian's hardening flags,
# without tests or benchmarks, then checks it with lintian.
#   scripts/package.sh            -> build-deb/reader-config_<version>_<arch>.deb
# Install it with: sudo apt install ./build-deb/reader-config_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$root/build-deb}

"$root/scripts/install-deps.sh" --package

# dpkg-buildflags gives the distribution's optimisation and hardening flags
# (fortify, stack protector, relro, bindnow); CMake reads them from the
# environment at the first configure, so the folder is always configured anew.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/reader-config_*.deb)
echo "Package: $deb"
lintian --fail-on error,warning --display-info "$deb"
