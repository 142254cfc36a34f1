#!/usr/bin/env bash
# Stages the Windows install tree from a cross build and makes from it the
# installer (NSIS) and the portable zip.
#
# The tree is flat, as the tool looks for its parts beside its executable:
# the programs, the bridge, the Qt libraries and the plugins the window loads
# (the windows platform and the Windows style; no Test, no offscreen), the
# mingw-w64 runtime and zlib, translations/ (the tool's own and Qt's
# qtbase_ru.qm, which qt.conf points Qt at) and help/. Every program and
# library in it is stripped, and every DLL that one of them imports is either
# in the tree or Windows' own.
#
# Usage: packaging/windows/package.sh BUILD QT_PREFIX
#   BUILD      the cross build folder (its bin/ holds the programs)
#   QT_PREFIX  the Windows Qt's install prefix
# Writes BUILD/package/reader-config-VERSION/ (the staged tree),
# BUILD/reader-config-VERSION-setup.exe and
# BUILD/reader-config-VERSION-windows-x64.zip, and prints their sizes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?Usage: $0 BUILD QT_PREFIX}" && pwd)
qt=$(cd "${2:?Usage: $0 BUILD QT_PREFIX}" && pwd)
target=x86_64-w64-mingw32
bin=$build/bin

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $version =~ ^[0-9]+(\.[0-9]+){3}$ ]] || { echo "package.sh: no four-part project version in $build/CMakeCache.txt" >&2; exit 1; }
name=reader-config-$version
stage=$build/package/$name
installer=$build/$name-setup.exe
zipfile=$build/$name-windows-x64.zip

rm -rf "$build/package"
install -d "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/help"

install -m 755 "$bin/reader-config.exe" "$bin/reader-cli.exe" "$stage/"
# The bridge is built where the build has it; a tree without it still runs
# (the window says that no bridge is there) and is packaged as it is.
if [[ -f $bin/OVUSB.dll ]]; then
    install -m 755 "$bin/OVUSB.dll" "$stage/"
else
    echo "package.sh: $bin/OVUSB.dll is not built: the installer and the zip go without the bridge"
fi
install -m 644 "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
install -m 644 "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
install -m 644 "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do
    found=$(${target}-g++-posix -print-file-name="$dll")
    [[ $found == /* && -f $found ]] || found=/usr/$target/lib/$dll
    install -m 644 "$found" "$stage/"
done
install -m 644 "$here/qt.conf" "$stage/"
install -m 644 "$here/../../LICENSE" "$stage/LICENSE.txt"

for qm in reader-config_en reader-cli_ru reader-config-qt_ru; do
    install -m 644 "$bin/translations/$qm.qm" "$stage/translations/"
done
# Qt's own Russian (the standard buttons, the file dialog): the same file on
# every system, from Debian's qt6-translations-l10n.
qtbase_ru=/usr/share/qt6/translations/qtbase_ru.qm
[[ -f $qtbase_ru ]] || { echo "package.sh: $qtbase_ru is missing (Debian's qt6-translations-l10n)" >&2; exit 1; }
install -m 644 "$qtbase_ru" "$stage/translations/"

cp -R "$bin/help/." "$stage/help/"
if [[ ! -d $stage/help/pictures ]]; then
    echo "package.sh: the help goes without its pictures of the window (a cross build does not render them)"
fi

find "$stage" -name '*.exe' -o -name '*.dll' | xargs ${target}-strip --strip-unneeded

# Each DLL a program or library of the tree imports is in the tree, or is
# none of Qt's, the compiler's or the mingw-w64 sysroot's (Windows' own).
missing=()
while IFS= read -r dll; do
    if [[ ! -f $stage/$dll && ( -f $qt/bin/$dll || -f /usr/$target/lib/$dll || -f /usr/$target/bin/$dll ||
          $(${target}-g++-posix -print-file-name="$dll") == /* ) ]]; then
        missing+=("$dll")
    fi
done < <(find "$stage" -name '*.exe' -o -name '*.dll' | xargs ${target}-objdump -p |
         sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
if ((${#missing[@]})); then
    echo "package.sh: the tree lacks DLLs its programs import: ${missing[*]}" >&2
    exit 1
fi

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
    } > "$build/package/install-files.nsh"
    {
        find . -type f | sort | while IFS= read -r f; do
            f=${f#./}
            echo "Delete \"\$INSTDIR\\${f//\//\\}\""
        done
        find . -mindepth 1 -type d | sort -r | while IFS= read -r dir; do
            dir=${dir#./}
            echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
        done
    } > "$build/package/uninstall-files.nsh"
)

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DOUTFILE="$installer" -DSIZE_KB="$size_kb" \
    -DINSTALL_FILES="$build/package/install-files.nsh" -DUNINSTALL_FILES="$build/package/uninstall-files.nsh" \
    "$here/reader-config.nsi"

rm -f "$zipfile"
(cd "$build/package" && zip -q -9 -r "$zipfile" "$name")

echo "package.sh: version $version"
echo "  staged tree: $(du -sh "$stage" | cut -f1) in $(find "$stage" -type f | wc -l) files ($stage)"
echo "  installer:   $(du -h "$installer" | cut -f1) ($installer)"
echo "  zip:         $(du -h "$zipfile" | cut -f1) ($zipfile)"
