#!/usr/bin/env bash
# Writes the upstream tarball of the Debian source package,
# reader-config_<upstream version>.orig.tar.xz, from a commit of this
# repository (git archive, without debian/), into a folder.
#   scripts/orig-tarball.sh [COMMIT [FOLDER]]     (defaults: HEAD and build-deb/)
# The upstream version is that of debian/changelog at that commit, without
# its Debian revision. The same commit always gives the same bytes: git
# archive dates every member by the commit, and xz runs on one thread.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
out=${2:-$root/build-deb}

version=$(git -C "$root" show "$commit:debian/changelog" | dpkg-parsechangelog -l- -S Version)
upstream=${version#*:}
upstream=${upstream%-*}
mkdir -p "$out"
tarball=$out/reader-config_$upstream.orig.tar.xz
git -C "$root" archive --format=tar --prefix="reader-config-$upstream/" "$commit" -- . ':(exclude)debian' |
    xz -9 -T1 -c > "$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
