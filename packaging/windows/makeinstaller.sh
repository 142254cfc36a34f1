#!/usr/bin/env bash
# Makes the NSIS installer of a staged Windows tree (package.sh stages it):
# the installer puts each file of the tree in place, and its uninstaller
# removes those files and nothing else.
#
# Usage: packaging/windows/makeinstaller.sh STAGE VERSION OUTFILE [MAKENSIS_OPTION...]
#   STAGE     the staged tree
#   VERSION   its four-part version (1.0.0.14)
#   OUTFILE   the installer to write
#   MAKENSIS_OPTION  further options of makensis, before the script (a test's
#             -X"SetCompressor /FINAL zlib", to make it faster)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$(cd "${1:?Usage: $0 STAGE VERSION OUTFILE}" && pwd)
version=${2:?Usage: $0 STAGE VERSION OUTFILE}
outfile=$(realpath -m "${3:?Usage: $0 STAGE VERSION OUTFILE}")
shift 3
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# The uninstaller removes what the installer put there and nothing else, so
# that the user's files beside the programs stay (and with them the folder).
(
    cd "$stage"
    {
        find . -type d | sort | while IFS= read -r dir; do
            rel=${dir#.}; rel=${rel#/}
            echo "SetOutPath \"\$INSTDIR${rel:+\\${rel//\//\\}}\""
            find "$dir" -maxdepth 1 -type f | sort | while IFS= read -r f; do
                echo "File \"$stage/${f#./}\""
            done
        done
    } > "$lists/install-files.nsh"
    {
        find . -type f | sort | while IFS= read -r f; do
            f=${f#./}
            echo "Delete \"\$INSTDIR\\${f//\//\\}\""
        done
        find . -mindepth 1 -type d | sort -r | while IFS= read -r dir; do
            dir=${dir#./}
            echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
        done
    } > "$lists/uninstall-files.nsh"
)

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 "$@" \
    -DVERSION="$version" -DOUTFILE="$outfile" -DSIZE_KB="$size_kb" \
    -DINSTALL_FILES="$lists/install-files.nsh" -DUNINSTALL_FILES="$lists/uninstall-files.nsh" \
    "$here/reader-config.nsi"
