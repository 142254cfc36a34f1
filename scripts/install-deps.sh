#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# Installs only what is missing, so a second run changes nothing.
# Usage: scripts/install-deps.sh [--run | --fuzz]
#   --run adds what showing the window needs, --fuzz clang and libFuzzer (scripts/fuzz.sh)
set -euo pipefail

packages=(g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core fonts-liberation2)
case "${1:-}" in
    --run) packages+=(xvfb xauth) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages: ${missing[*]}; run this as root (or with sudo)." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
