#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# What building and the tests need is listed once, in Build-Depends of
# debian/control; this script installs those packages (with build-essential,
# which Debian leaves out of every Build-Depends), plus the extra sets below.
# Installs only what is missing, so a second run changes nothing. Run as a
# normal user it asks sudo to install them. When another program holds the
# package manager (a machine just booted often runs its updates), it waits.
# Usage: scripts/install-deps.sh [--run | --package | --fuzz]
#   --run      adds what showing the window and opening its help need
#   --package  adds debhelper and what checking the .deb needs (scripts/package.sh, autopkgtest)
#   --fuzz     adds clang and libFuzzer (scripts/fuzz.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# How long to wait for another program's hold on the package manager, in seconds.
lock_wait_seconds=${APT_LOCK_WAIT_SECONDS:-900}

# The package names of Build-Depends: the field and its continuation lines,
# without comments, version constraints, architecture lists or build
# profiles; of alternatives "a | b" the first. debhelper-compat, which names
# debhelper's compatibility level, only the package build needs.
build_depends() {
    awk '
        /^#/ { next }
        /^[^ \t]/ { inField = ($0 ~ /^Build-Depends:/); sub(/^Build-Depends:/, "") }
        inField { print }
    ' "$root/debian/control" |
        tr ',' '\n' |
        sed -e 's/|.*//' -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' -e 's/:any//' \
            -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' |
        grep -v -e '^$' -e '^debhelper-compat$'
}

mapfile -t packages < <(build_depends)
if ((${#packages[@]} == 0)); then
    echo "install-deps.sh: no Build-Depends found in $root/debian/control" >&2
    exit 1
fi
packages+=(build-essential)
case "${1:-}" in
    --run) packages+=(xvfb xauth xdg-utils qt6-qpa-plugins fonts-liberation2 qt6-translations-l10n) ;;
    --package) packages+=(debhelper dpkg-dev fakeroot file lintian man-db autopkgtest) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    "") ;;
    *) echo "Usage: $0 [--run | --package | --fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
((${#missing[@]})) || exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}. sudo is not installed: install them as root with" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing with sudo: ${missing[*]}"
    sudo=(sudo)
else
    echo "Installing: ${missing[*]}"
fi

# apt-get waits for dpkg's lock by itself when told to (DPkg::Lock::Timeout);
# the package lists' lock of "apt-get update" it does not wait for, so an
# update refused for that lock is tried again until the same time is up.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait_seconds")
deadline=$((SECONDS + lock_wait_seconds))
until "${apt[@]}" update -qq; do
    if ((SECONDS >= deadline)); then
        echo "install-deps.sh: apt-get update failed for $lock_wait_seconds s; is another package manager still running?" >&2
        exit 1
    fi
    echo "install-deps.sh: apt-get update failed (the package manager may be busy); trying again in 10 s" >&2
    sleep 10
done
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
