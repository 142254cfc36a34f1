#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# Installs only what is missing, so a second run changes nothing. Run as a
# normal user it asks sudo to install them.
# Usage: scripts/install-deps.sh [--run | --package | --fuzz]
#   --run      adds what showing the window and opening its help need
#   --package  adds what building and checking the .deb needs (scripts/package.sh)
#   --fuzz     adds clang and libFuzzer (scripts/fuzz.sh)
set -euo pipefail

# Building and the tests, the desktop entry's and AppStream validators included.
packages=(g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core fonts-liberation2
          desktop-file-utils appstream)
case "${1:-}" in
    --run) packages+=(xvfb xauth xdg-utils) ;;
    --package) packages+=(dpkg-dev file lintian man-db) ;;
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
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
