#!/usr/bin/env bash
# Stages the Windows install tree from a cross build and makes from it the
# installer (NSIS) and the portable zip.
#
# The tree is flat, as the tool looks for its parts beside its executable:
# the programs, the bridge, the Qt libraries and the plugins the window loads
# (the windows platform and the Windows style; no Test, no offscreen), the
# mingw-w64 runtime and zlib, translations/ (the tool's own and Qt's
# qtbase_ru.qm, which qt.conf points Qt at), help/ with the pictures its
# pages show, and the licences (licenses/, THIRD-PARTY-NOTICES.txt). Every program and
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
# reader-cli report lays its pages out with no window: Qt's offscreen platform.
install -m 644 "$qt/plugins/platforms/qoffscreen.dll" "$stage/platforms/"
install -m 644 "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
declare -A runtime_dll # where each was taken from
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do
    found=$(${target}-g++-posix -print-file-name="$dll")
    [[ $found == /* && -f $found ]] || found=/usr/$target/lib/$dll
    install -m 644 "$found" "$stage/"
    runtime_dll[$dll]=$found
done
install -m 644 "$here/qt.conf" "$stage/"
install -m 644 "$here/../../LICENSE" "$stage/LICENSE.txt"

# The licences of what the tree holds of others: Debian's copyright file of
# each part (the package that holds the file shipped, or whose source the
# part was built from), the LGPL and GPL texts, and the notices that name
# each part with its licence and source package (third-party-notices.txt.in).
# Each with Windows' line ends, for Notepad.
install -d "$stage/licenses"
as_windows_text() { sed 's/\r*$/\r/' "$1" > "$2"; chmod 644 "$2"; }
package_of() { dpkg -S "$(realpath "$1")" 2>/dev/null | head -n 1 | cut -d: -f1; }
notices=(-e "s/@VERSION@/$version/g")
# license NAME KEY PACKAGE: licenses/NAME.copyright.txt from PACKAGE, whose
# source package and version fill @KEY_SOURCE@ and @KEY_SOURCE_VERSION@.
license() {
    local name=$1 key=$2 package=$3 copyright=/usr/share/doc/$3/copyright source
    [[ -n $package && -f $copyright ]] || { echo "package.sh: no copyright file of ${package:-the package} for $name" >&2; exit 1; }
    as_windows_text "$copyright" "$stage/licenses/$name.copyright.txt"
    source=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package")
    notices+=(-e "s/@${key}_SOURCE@/${source% *}/g" -e "s/@${key}_SOURCE_VERSION@/${source#* }/g")
}
license qt6-base QT qt6-base-dev
license qt6-translations QTTRANSLATIONS "$(package_of /usr/share/qt6/translations/qtbase_ru.qm)"
license gcc-runtime GCC "$(package_of "${runtime_dll[libstdc++-6.dll]}")"
license mingw-w64 MINGW "$(package_of "${runtime_dll[libwinpthread-1.dll]}")"
license zlib ZLIB "$(package_of "${runtime_dll[zlib1.dll]}")"
license minizip MINIZIP libminizip-dev
license libxlsxwriter XLSXWRITER libxlsxwriter-dev
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev); qt_version=${qt_version#*:}
notices+=(-e "s/@QT_VERSION@/${qt_version%%+*}/g")
for text in LGPL-3 GPL-3; do
    as_windows_text "/usr/share/common-licenses/$text" "$stage/licenses/$text.txt"
done
sed "${notices[@]}" "$here/third-party-notices.txt.in" > "$stage/THIRD-PARTY-NOTICES.txt.lf"
as_windows_text "$stage/THIRD-PARTY-NOTICES.txt.lf" "$stage/THIRD-PARTY-NOTICES.txt"
rm "$stage/THIRD-PARTY-NOTICES.txt.lf"
if grep -q '@[A-Z_]*@' "$stage/THIRD-PARTY-NOTICES.txt"; then
    echo "package.sh: THIRD-PARTY-NOTICES.txt has unfilled fields: $(grep -o '@[A-Z_]*@' "$stage/THIRD-PARTY-NOTICES.txt" | sort -u | tr '\n' ' ')" >&2
    exit 1
fi

for qm in reader-config_en reader-cli_ru reader-config-qt_ru; do
    install -m 644 "$bin/translations/$qm.qm" "$stage/translations/"
done
# Qt's own Russian (the standard buttons, the file dialog): the same file on
# every system, from Debian's qt6-translations-l10n.
qtbase_ru=/usr/share/qt6/translations/qtbase_ru.qm
[[ -f $qtbase_ru ]] || { echo "package.sh: $qtbase_ru is missing (Debian's qt6-translations-l10n)" >&2; exit 1; }
install -m 644 "$qtbase_ru" "$stage/translations/"

cp -R "$bin/help/." "$stage/help/"
# Every picture the help pages show stands beside them.
missing_pictures=()
for page in "$stage"/help/*.html; do
    while IFS= read -r picture; do
        [[ -f $stage/help/$picture ]] || missing_pictures+=("$picture")
    done < <(grep -o '<img [^>]*src="[^"]*"' "$page" | sed 's/.*src="//; s/"$//')
done
if ((${#missing_pictures[@]})); then
    echo "package.sh: the help lacks its pictures ${missing_pictures[*]}; scripts/windows.sh renders them into $bin/help/pictures" >&2
    exit 1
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

# The bridge's allow-list of the reader models, which the installer puts into
# ProgramData where none is; the zip's user runs reader-cli allow.
allowlist=$build/packaging/windows/ovusb-allow.list
[[ -f $allowlist ]] || { echo "package.sh: $allowlist is not made (configure the build again)" >&2; exit 1; }
"$here/makeinstaller.sh" "$stage" "$version" "$installer" -DALLOWLIST="$allowlist"

rm -f "$zipfile"
(cd "$build/package" && zip -q -9 -r "$zipfile" "$name")

echo "package.sh: version $version"
echo "  staged tree: $(du -sh "$stage" | cut -f1) in $(find "$stage" -type f | wc -l) files ($stage)"
echo "  installer:   $(du -h "$installer" | cut -f1) ($installer)"
echo "  zip:         $(du -h "$zipfile" | cut -f1) ($zipfile)"
