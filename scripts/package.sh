#!/usr/bin/env bash
# Builds the Debian source and binary packages of a commit (HEAD unless
# given) with dpkg-buildpackage, in its own folder (build-deb/, or
# $PACKAGE_BUILD_DIR), then checks them with lintian: any error or warning
# fails the script.
#   scripts/package.sh [COMMIT] [-- dpkg-buildpackage options]
#     -> build-deb/reader-config_<version>_<arch>.deb (and -dbgsym), .dsc, .changes
# The package is made from the commit, not from uncommitted changes.
# dpkg-buildpackage runs the tests offscreen unless DEB_BUILD_OPTIONS holds
# nocheck, and as many build jobs as the machine has cores unless
# DEB_BUILD_OPTIONS names parallel=N.
# Install it with: sudo apt install ./build-deb/reader-config_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${PACKAGE_BUILD_DIR:-$root/build-deb}
commit=HEAD
if (($#)) && [[ $1 != -- ]]; then
    commit=$1
    shift
fi
[[ ${1:-} == -- ]] && shift

"$root/scripts/install-deps.sh" --package

if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
    echo "package.sh: uncommitted changes are not in the package; it is made from $commit" >&2
fi
version=$(git -C "$root" show "$commit:debian/changelog" | dpkg-parsechangelog -l- -S Version)
upstream=${version#*:}
upstream=${upstream%-*}

rm -rf "$out"
mkdir -p "$out"
"$root/scripts/orig-tarball.sh" "$commit" "$out" >/dev/null
git -C "$root" archive --format=tar --prefix="reader-config-$upstream/" "$commit" | tar -x -C "$out"

cd "$out/reader-config-$upstream"
jobs=("--jobs-try=$(nproc)")
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" parallel="* ]]; then
    jobs=()
fi
dpkg-buildpackage -us -uc "${jobs[@]}" "$@"
cd "$out"
changes=$(ls reader-config_"${version#*:}"_*.changes)
echo "Made in $out:"
ls -1 -- *.deb *.dsc 2>/dev/null || true
lintian --fail-on error,warning --display-info "$changes"
