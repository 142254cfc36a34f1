#!/usr/bin/env bash
# Cross-builds the tool for Windows (x86_64, mingw-w64) on Debian 12, from
# Debian's own packages and source packages only.
#
# Qt for Windows is built once from Debian's qt6-base source package (Core,
# Gui, Widgets, Test, the windows and offscreen platform plugins; no ICU, no
# D-Bus; OpenGL and Direct2D only as far as the windows plugin needs them), and minizip and libxlsxwriter from theirs, into a cache
# outside the work tree:
#   ${READER_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/reader-config-windows}/<key>
# where the key names the source versions, the compiler's version and a hash
# of the options, so that a change builds anew and an unchanged run reuses
# it. Then the project is configured and built in build-windows/ with
# cmake/mingw-w64-x86_64.cmake, the moc, uic, rcc and lrelease of the native
# Debian Qt doing the host's part, and its tests are run under Wine.
#
# Installs only what is missing (as root, or through sudo as a normal user,
# like scripts/install-deps.sh), and adds Debian's deb-src lines when apt has
# none, since apt-get source needs them. Safe to run again.
#
# Usage: scripts/windows.sh [--jobs N] [--no-tests] [--install-only]
#   --jobs N         build jobs (default: CMAKE_BUILD_PARALLEL_LEVEL, else nproc)
#   --no-tests       do not run the test programs under Wine
#   --install-only   install what is missing (and the deb-src lines), then stop:
#                    so that a user without sudo can run the rest
# Environment: READER_WINDOWS_CACHE (the cache's folder), APT_LOCK_WAIT_SECONDS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
run_tests=yes
install_only=no
while (($#)); do
    case "$1" in
        --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
        --jobs=*) jobs=${1#--jobs=}; shift ;;
        --no-tests) run_tests=no; shift ;;
        --install-only) install_only=yes; shift ;;
        *) echo "Usage: $0 [--jobs N] [--no-tests] [--install-only]" >&2; exit 2 ;;
    esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "windows.sh: --jobs wants a positive number, not '$jobs'" >&2; exit 2; }

target=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
build=$root/build-windows
cache_root=${READER_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/reader-config-windows}
lock_wait_seconds=${APT_LOCK_WAIT_SECONDS:-900}

# Each step says when it ends and how long it took.
script_start=$SECONDS
step_name=""
step_start=0
step() {
    end_step
    step_name=$1
    step_start=$SECONDS
    echo "== windows.sh: $step_name ($(date -u +%H:%M:%S) UTC)"
}
end_step() {
    if [[ -n $step_name ]]; then
        echo "== windows.sh: $step_name: $((SECONDS - step_start)) s"
    fi
    step_name=""
}

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
need_sudo() {
    if ((${#sudo[@]})) && ! command -v sudo >/dev/null; then
        echo "windows.sh: $1, and sudo is not installed: run this script as root once" >&2
        exit 1
    fi
}

# apt-get waits for dpkg's lock by itself when told to (DPkg::Lock::Timeout);
# the lists' lock of "apt-get update" it does not wait for, so an update
# refused for that lock is tried again until the same time is up.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait_seconds")
apt_update() {
    local deadline=$((SECONDS + lock_wait_seconds))
    until "${apt[@]}" update -qq; do
        if ((SECONDS >= deadline)); then
            echo "windows.sh: apt-get update failed for $lock_wait_seconds s; is another package manager still running?" >&2
            exit 1
        fi
        echo "windows.sh: apt-get update failed (the package manager may be busy); trying again in 10 s" >&2
        sleep 10
    done
}

# What the cross build needs: the compilers (POSIX threads, for std::thread
# and Qt's threads), zlib for Windows, the host's Qt tools of the same
# version as the source (Qt's cross build runs them), the CMake and Ninja that
# build qt6-base, Perl and Python that its build scripts use, dpkg-dev for
# apt-get source, Wine to start the result and NSIS for the installer, the
# fonts the offscreen platform draws with under Wine and Qt's own Russian.
packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    cmake ninja-build pkg-config perl python3 dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    wine wine64 nsis xvfb xauth fonts-liberation2 qt6-translations-l10n
)
# The installer and the zip: zip, Qt's own translations, and ImageMagick,
# xwininfo and xdotool to see the installed window come up and picture it.
packages+=(zip qt6-translations-l10n imagemagick x11-utils xdotool)
# The end-to-end step builds the Linux reader-emulator with the host's g++.
packages+=(g++)
# The licences they ship of minizip and libxlsxwriter: Debian's copyright files.
packages+=(libminizip-dev libxlsxwriter-dev)

# Debian's source lines beside its binary ones: a deb822 file of its own that
# repeats the binary sources' URIs, suites and keys with Types: deb-src.
have_deb_src() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_deb_src() {
    local file=/etc/apt/sources.list.d/reader-config-deb-src.sources
    local text
    if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
        # Every deb822 stanza of Debian's archive, as deb-src.
        text=$(awk '
            BEGIN { RS = ""; ORS = "\n\n" }
            /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
                out = ""
                n = split($0, lines, "\n")
                for (i = 1; i <= n; i++) {
                    if (lines[i] ~ /^#/) continue
                    if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                    out = out lines[i] "\n"
                }
                printf "%s\n", out
            }' /etc/apt/sources.list.d/*.sources)
    fi
    if [[ -z ${text:-} ]] && [[ -f /etc/apt/sources.list ]]; then
        # One-line sources: each "deb" line of Debian's archive as "deb-src".
        text=$(sed -nE 's/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[^[:space:]]*debian[^[:space:]]*[[:space:]].*)/deb-src \1/p' /etc/apt/sources.list)
        file=/etc/apt/sources.list.d/reader-config-deb-src.list
    fi
    if [[ -z ${text:-} ]]; then
        echo "windows.sh: apt has no deb-src lines and no Debian sources to copy them from; add deb-src lines for bookworm" >&2
        exit 1
    fi
    need_sudo "apt needs deb-src lines"
    echo "windows.sh: adding Debian's source lines in $file"
    printf '%s\n' "$text" | "${sudo[@]}" tee "$file" >/dev/null
}

step "packages"
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
updated=no
if ! have_deb_src; then
    add_deb_src
    apt_update
    updated=yes
fi
if ((${#missing[@]})); then
    need_sudo "missing packages: ${missing[*]}"
    echo "Installing${sudo:+ with sudo}: ${missing[*]}"
    [[ $updated == yes ]] || apt_update
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
if [[ $install_only == yes ]]; then
    end_step
    echo "windows.sh: everything the Windows build needs is installed"
    exit 0
fi

# The versions apt-get source would fetch, without the Debian epoch.
source_version() {
    local dsc
    dsc=$(apt-get source --print-uris -qq "$1" | grep -o "[^/' ]*\.dsc'" | head -n 1) || true
    dsc=${dsc%\'}
    if [[ -z $dsc ]]; then
        echo "windows.sh: apt-get source does not know $1; are Debian's deb-src lines there and apt's lists fresh?" >&2
        exit 1
    fi
    dsc=${dsc%.dsc}
    printf '%s\n' "${dsc#*_}" | sed 's/%2[bB]/+/g; s/%7[eE]/~/g'
}

step "cache key and versions"
qt_version=$(source_version qt6-base)
minizip_version=$(source_version minizip)
xlsxwriter_version=$(source_version libxlsxwriter)
gcc_version=$(${target}-gcc-posix -dumpfullversion)
host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [[ ${host_qt_version#*:} != "$qt_version" ]]; then
    # Qt's cross build runs the host's moc and rcc, which must be of the same version.
    echo "windows.sh: the native qt6-base-dev is $host_qt_version but apt-get source gives qt6-base $qt_version;" >&2
    echo "  upgrade qt6-base-dev (apt-get install qt6-base-dev) so that both are the same" >&2
    exit 1
fi

# Only what the tool and its tests use: Core, Gui, Widgets, Test and the
# windows and offscreen platforms. No ICU: the tool's Windows-1251 is its own
# table. The source package leaves out the tablet library that tablet events
# need on Windows. OpenGL and Direct2D stay: the windows platform plugin of
# this Qt does not build without OpenGL (which it loads only when asked), nor
# link without the DirectWrite font database, which Direct2D brings.
# zlib, libpng, libjpeg, FreeType, HarfBuzz and PCRE2 are
# Qt's own copies, built into its libraries.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
)
# libxlsxwriter as Debian builds it (the system's minizip), less OpenSSL's
# MD5, which mingw-w64 has no package of: its own bundled MD5 instead.
xlsxwriter_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=ON)
minizip_sources=(ioapi.c zip.c unzip.c mztools.c iowin32.c)

# Each builds from the unpacked source in the current folder into $prefix.
build_minizip() {
    local obj=() f
    for f in "${minizip_sources[@]}"; do
        ${target}-gcc-posix -O2 -c "$f" -o "${f%.c}.o"
        obj+=("${f%.c}.o")
    done
    ${target}-ar rcs libminizip.a "${obj[@]}"
    install -d "$prefix/lib/pkgconfig" "$prefix/include/minizip"
    install -m 644 libminizip.a "$prefix/lib/"
    install -m 644 ioapi.h zip.h unzip.h mztools.h iowin32.h crypt.h "$prefix/include/minizip/"
    # A static library: its users link zlib themselves.
    cat > "$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library
Version: ${minizip_version%%-*}
Libs: -L\${libdir} -lminizip -lz
Cflags: -I\${includedir}
PC
}
build_xlsxwriter() {
    # Its minizip finder reads zlib's version from beside minizip/, where
    # Debian has it: zlib.h of the mingw-w64 sysroot stands there.
    ln -sf "/usr/$target/include/zlib.h" "/usr/$target/include/zconf.h" "$prefix/include/"
    PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B _build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" -DMINIZIP_ROOT="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${xlsxwriter_options[@]}"
    cmake --build _build --parallel "$jobs"
    cmake --install _build
    # A static library: its users link minizip and zlib after it.
    sed -i 's/^Libs: .*/Libs: -L${libdir} -lxlsxwriter -lminizip -lz/' "$prefix/lib/pkgconfig/xlsxwriter.pc"
}
build_qt() {
    cmake -S . -B _build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
        "${qt_options[@]}"
    cmake --build _build --parallel "$jobs"
    cmake --install _build
}
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake

recipe_hash=$(
    {
        printf '%s\n' "${qt_options[@]}" "${xlsxwriter_options[@]}" "${minizip_sources[@]}"
        declare -f build_minizip build_xlsxwriter build_qt
        cat "$toolchain"
    } | sha256sum | cut -c1-12
)
key=qt6-base-${qt_version}_minizip-${minizip_version}_libxlsxwriter-${xlsxwriter_version}_gcc-${gcc_version}_${recipe_hash}
cache=$cache_root/$key
prefix=$cache/prefix
echo "cache: $cache"

# One run at a time builds a given cache entry; another waits for it.
mkdir -p "$cache_root"
exec 9>"$cache_root/$key.lock"
flock 9

if [[ ! -f $cache/complete ]]; then
    rm -rf "$cache"
    work=$cache_root/work-$key
    mkdir -p "$work"
    # apt-get source fetches and unpacks (with Debian's patches) into the
    # current folder; a source unpacked by an earlier, broken run is reused.
    fetch() {
        local dir=$1 package=$2
        if [[ ! -d $work/$dir ]]; then
            (cd "$work" && apt-get source -qq "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
            [[ -d $work/$dir ]] || { echo "windows.sh: apt-get source $package gave no $dir" >&2; exit 1; }
        fi
    }
    step "sources (apt-get source)"
    fetch "qt6-base-${qt_version%%-*}" qt6-base
    fetch "minizip-${minizip_version%%-*}" minizip
    fetch "libxlsxwriter-${xlsxwriter_version%%-*}" libxlsxwriter

    step "minizip $minizip_version"
    (cd "$work/minizip-${minizip_version%%-*}" && build_minizip)
    step "libxlsxwriter $xlsxwriter_version"
    (cd "$work/libxlsxwriter-${xlsxwriter_version%%-*}" && build_xlsxwriter)
    step "Qt $qt_version for Windows ($jobs jobs)"
    (cd "$work/qt6-base-${qt_version%%-*}" && build_qt)
    end_step

    touch "$cache/complete"
    rm -rf "$work"
else
    echo "windows.sh: reusing the cached Windows Qt and libraries"
fi

# The project, with the host's moc, uic, rcc and lrelease, the Windows Qt
# and libraries from the cache, and zlib of the mingw-w64 sysroot. No
# libgit2 is built for Windows: its snapshots are never git commits.
step "configure $build"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$target/lib/pkgconfig
export PKG_CONFIG_PATH=
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
    -DREADER_BUILD_BENCHMARKS=OFF -DREADER_WITH_GIT=OFF "${launcher[@]}"
step "build $build ($jobs jobs)"
cmake --build "$build" --parallel "$jobs"

# The build folder as a portable copy: the DLLs and plugins the programs
# load, beside them, so that they start from there.
step "DLLs beside the programs"
bin=$build/bin
install -d "$bin/platforms" "$bin/styles"
install -C -m 644 "$prefix"/bin/Qt6{Core,Gui,Widgets,Test}.dll "$bin/"
install -C -m 644 "$prefix"/plugins/platforms/q{windows,offscreen}.dll "$bin/platforms/"
install -C -m 644 "$prefix"/plugins/styles/*.dll "$bin/styles/"
# Qt's own texts in Russian (its dialogs' buttons), beside the tool's.
install -C -m 644 /usr/share/qt6/translations/qtbase_ru.qm "$bin/translations/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do
    found=$(${target}-g++-posix -print-file-name="$dll")
    [[ $found == /* && -f $found ]] || found=/usr/$target/lib/$dll
    install -C -m 644 "$found" "$bin/"
done

# The programs run under Wine (in a Wine prefix of the cache's, not the
# user's ~/.wine), offscreen: Wine hands its WINEQT_* variables to the program
# as QT_*, and the offscreen platform takes its fonts from a folder.
step "start under Wine"
export WINEPREFIX=$cache_root/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\liberation2'
(unset DISPLAY; wine "$bin/reader-cli.exe" --version)
(unset DISPLAY; wine "$bin/reader-config.exe" --version)
# The help pages' pictures of the window as this build draws it (offscreen,
# with the fonts above), now that the DLLs it loads stand beside it.
(unset DISPLAY; wine "$bin/render-help-pictures.exe" "$(winepath -w "$bin/help/pictures")")
end_step

# The Windows test programs under Wine, by CTest (each through wine, the
# build's cross-compiling emulator, and the Windows launcher that gives it
# folders of its own), a few at a time, each with its own time-out; a table
# of the results, and a failure when one did not pass. A test labelled
# windows_known_failure (tests/CMakeLists.txt says why) that fails is shown
# as KNOWN and fails nothing.
run_tests_under_wine() {
    local test_jobs=$((jobs < 4 ? jobs : 4))
    step "tests under Wine ($test_jobs at a time)"
    local log=$build/wine-tests.log known
    (unset DISPLAY; cd "$build" && ctest -j "$test_jobs" --output-on-failure) >"$log" 2>&1 || true
    known=$(cd "$build" && ctest -N -L windows_known_failure | sed -nE 's/^ *Test +#[0-9]+: +//p' | tr '\n' ' ')
    # CTest's lines "n/N Test #k: name ....   Passed   1.2 sec", as a table
    # in the order of the names.
    if ! awk -v known=" $known" '
        / Test +#[0-9]+: / {
            line = $0
            sub(/^.* Test +#[0-9]+: /, "", line)
            name = line; sub(/ .*/, "", name)
            result = "FAIL"
            if (line ~ /[*]+Timeout/) result = "TIME-OUT"
            else if (line ~ / Passed /) result = "PASS"
            else if (line ~ /Not Run|Skipped/) result = "SKIPPED"
            if (result != "PASS" && index(known, " " name " ")) result = "KNOWN"
            secs = "?"
            if (match(line, /[0-9.]+ sec/)) secs = substr(line, RSTART, RLENGTH - 4)
            printf "  %-9s %-34s %8s s\n", result, name, secs | "sort -b -k2,2"
            count[result]++
            total++
        }
        END {
            close("sort -b -k2,2")
            printf "  %d tests: %d passed, %d failed, %d timed out, %d skipped, %d known to fail on Windows\n",
                total, count["PASS"], count["FAIL"], count["TIME-OUT"], count["SKIPPED"], count["KNOWN"]
            exit (total == 0 || count["FAIL"] + count["TIME-OUT"] + count["SKIPPED"] > 0)
        }' "$log"; then
        echo "windows.sh: tests failed under Wine; their output is in $log" >&2
        end_step
        exit 1
    fi
    end_step
}
if [[ $run_tests == yes ]]; then
    run_tests_under_wine
fi

# End to end under Wine: reader-cli.exe and the window (tst_wine_window.exe)
# with our OVUSB.dll against the Linux reader-emulator, built here with the
# host's compiler (plain C++ and POSIX), through COM9 of a Wine prefix of the
# test's own (it remaps the port); the window's picture with the emulated
# reader is screenshot-windows.png.
wine_end_to_end() {
    step "end to end under Wine: reader-cli.exe and the window, OVUSB.dll, reader-emulator on COM9"
    local host=$build/host
    mkdir -p "$host"
    local cxx=(g++)
    command -v ccache >/dev/null && cxx=(ccache g++)
    "${cxx[@]}" -std=c++20 -O2 -I"$root/bridge" -I"$root/src" "$root"/emulator/*.cpp "$root/bridge/registry.cpp" \
        -o "$host/reader-emulator"
    WINEPREFIX=$cache_root/wine-e2e WINE_E2E_SCREENSHOT=$build/screenshot-windows.png \
        "$root/tests/windows/wine-e2e.sh" "$bin" "$host/reader-emulator"
    end_step
}
wine_end_to_end

# The installer and the portable zip of one staged tree, then the installer
# under Wine: a silent install, the installed programs and window started, a
# silent uninstall that leaves the user's files. In a Wine prefix of its own,
# since the check removes whatever it finds installed there.
installer_and_zip() {
    step "installer and zip"
    "$root/packaging/windows/package.sh" "$build" "$prefix"
    step "install, start and uninstall under Wine"
    local stage
    stage=$(echo "$build"/package/reader-config-*/)
    WINEPREFIX=$cache_root/wine-install "$root/packaging/windows/checkinstall.sh" \
        "$build/$(basename "$stage")-setup.exe" "$stage" "$build/installed-window.png"
    end_step
}
installer_and_zip

echo "windows.sh: done in $((SECONDS - script_start)) s"
echo "  programs:   $bin/reader-config.exe, $bin/reader-cli.exe"
echo "  build size: $(du -sh "$build" | cut -f1)"
echo "  cache size: $(du -sh "$cache" | cut -f1) ($cache)"
echo "  Wine's prefix: $(du -sh "$WINEPREFIX" | cut -f1) ($WINEPREFIX)"
