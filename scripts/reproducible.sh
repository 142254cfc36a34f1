#!/usr/bin/env bash
# Builds the binary packages of one commit twice, in two folders of different
# paths, and compares the .debs byte for byte. Any difference fails, with
# the member files that differ.
#   scripts/reproducible.sh [COMMIT]       (HEAD unless given)
# The folders are build-repro/1 and build-repro/2 (or $REPRO_BUILD_DIR/1, /2).
# DEB_BUILD_OPTIONS applies to both builds; REPRO_SECOND_BUILD_OPTIONS, when
# set, replaces it for the second (nocheck, to skip the tests once more).
# Two existing build folders are compared without building:
#   scripts/reproducible.sh --compare FOLDER1 FOLDER2
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Compares the .debs of two folders; prints what differs; fails on any difference.
compare() {
    local first=$1 second=$2 differs=0 deb
    mapfile -t debs < <(cd "$first" && ls -1 ./*.deb | sed 's|^\./||')
    if ((${#debs[@]} == 0)); then
        echo "reproducible.sh: no .deb in $first" >&2
        return 1
    fi
    if [[ "$(cd "$first" && ls -1 ./*.deb)" != "$(cd "$second" && ls -1 ./*.deb 2>/dev/null)" ]]; then
        echo "reproducible.sh: the two builds made different packages:" >&2
        diff <(cd "$first" && ls -1 ./*.deb) <(cd "$second" && ls -1 ./*.deb 2>/dev/null) >&2 || true
        return 1
    fi
    for deb in "${debs[@]}"; do
        if cmp -s "$first/$deb" "$second/$deb"; then
            echo "same: $deb ($(sha256sum < "$first/$deb" | cut -c1-16))"
            continue
        fi
        differs=1
        echo "DIFFERENT: $deb" >&2
        local unpacked
        unpacked=$(mktemp -d)
        dpkg-deb -R "$first/$deb" "$unpacked/1"
        dpkg-deb -R "$second/$deb" "$unpacked/2"
        diff -rq "$unpacked/1" "$unpacked/2" >&2 || true
        rm -rf "$unpacked"
    done
    return "$differs"
}

if [[ ${1:-} == --compare ]]; then
    (($# == 3)) || { echo "Usage: $0 --compare FOLDER1 FOLDER2" >&2; exit 2; }
    compare "$2" "$3"
    exit
fi

commit=${1:-HEAD}
out=${REPRO_BUILD_DIR:-$root/build-repro}
PACKAGE_BUILD_DIR=$out/1 "$root/scripts/package.sh" "$commit" -- -b
if [[ -n "${REPRO_SECOND_BUILD_OPTIONS+set}" ]]; then
    DEB_BUILD_OPTIONS=$REPRO_SECOND_BUILD_OPTIONS PACKAGE_BUILD_DIR=$out/2 "$root/scripts/package.sh" "$commit" -- -b
else
    PACKAGE_BUILD_DIR=$out/2 "$root/scripts/package.sh" "$commit" -- -b
fi
compare "$out/1" "$out/2"
