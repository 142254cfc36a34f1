#!/usr/bin/env bash
# Tries the repository on a fresh Debian 12 as a newcomer would, so that a
# package missing from Build-Depends or a packaging fault shows here and not
# on the newcomer's machine. In a minimal root (debootstrap, variant minbase,
# with sudo and git added) a normal user who may use sudo, in a clone of the
# HEAD commit:
#   1. runs the README's first command, as scripts/run.sh --seconds N: it
#      installs what is missing, builds, and, with no display, starts the
#      tool on a virtual one of its own against the emulated reader, whose
#      serial number must then stand in the tool's event log file;
#   2. builds the Debian package (DEB_BUILD_OPTIONS=nocheck: the tests run in
#      CI anyway) with scripts/package.sh, which checks it with lintian,
#      man-db installed, failing on any warning.
#
#   scripts/cleanroom.sh [--keep]        as root (debootstrap, chroot, mounts)
#
# The minimal root is made once and kept as a tarball in
# $CLEANROOM_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/reader-config-cleanroom),
# made anew when older than 30 days; each run unpacks it into a new folder in
# ${CLEANROOM_WORK:-/var/tmp}, removed at the end (--keep leaves it, unmounted).
# debootstrap and the root's apt use the Debian mirror the host's apt
# sources name for bookworm (CLEANROOM_MIRROR overrides it). Builds use
# CLEANROOM_JOBS jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=0
case "${1:-}" in
    --keep) keep=1 ;;
    "") ;;
    *) echo "Usage: $0 [--keep]" >&2; exit 2 ;;
esac
if [[ $(id -u) -ne 0 ]]; then
    echo "cleanroom.sh: needs root (debootstrap, chroot and mounts): sudo $0" >&2
    exit 1
fi

suite=bookworm
arch=$(dpkg --print-architecture)
jobs=${CLEANROOM_JOBS:-$(nproc)}
user=newcomer
run_seconds=${CLEANROOM_RUN_SECONDS:-20}
cache=${CLEANROOM_CACHE:-${XDG_CACHE_HOME:-${HOME:-$(getent passwd 0 | cut -d: -f6)}/.cache}/reader-config-cleanroom}
tarball=$cache/debian-$suite-minbase-$arch.tar.gz
started=$SECONDS

step() { echo "=== cleanroom.sh [$((SECONDS - started)) s] $*"; }

# "URI SUITE" for each deb line of the host's apt sources (one-line and
# deb822 files) whose suite is bookworm, bookworm-updates or bookworm-security.
host_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        awk '$1 == "deb" {
                 i = 2
                 if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                 print $i, $(i + 1)
             }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             {
                 types = ""; uris = ""; suites = ""; enabled = "yes"
                 for (l = 1; l <= NF; l++) {
                     line = $l
                     if (line ~ /^#/) continue
                     if (sub(/^Types:[ \t]*/, "", line)) types = line
                     else if (sub(/^URIs:[ \t]*/, "", line)) uris = line
                     else if (sub(/^Suites:[ \t]*/, "", line)) suites = line
                     else if (sub(/^Enabled:[ \t]*/, "", line)) enabled = tolower(line)
                 }
                 if (enabled == "no" || types !~ /(^|[ \t])deb([ \t]|$)/) next
                 n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
                 for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print u[a], s[b]
             }' "$file"
    done | awk -v suite="$suite" '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"'
}
mapfile -t sources < <(host_sources | awk '!seen[$0]++')
mirror=${CLEANROOM_MIRROR:-}
if [[ -z $mirror ]]; then
    mirror=$(printf '%s\n' "${sources[@]}" | awk -v suite="$suite" '$2 == suite { print $1; exit }')
fi
mirror=${mirror:-http://deb.debian.org/debian}
if ((${#sources[@]} == 0)) || [[ -n ${CLEANROOM_MIRROR:-} ]]; then
    sources=("$mirror $suite" "$mirror $suite-updates")
fi

missing=()
for tool in debootstrap git; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    step "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The minimal root, made once.
if [[ -f $tarball ]] && [[ -n $(find "$tarball" -mtime +30) ]]; then
    step "the cached root is older than 30 days: making it anew"
    rm -f "$tarball"
fi
if [[ ! -f $tarball ]]; then
    step "debootstrap --variant=minbase $suite from $mirror"
    mkdir -p "$cache"
    fresh=$(mktemp -d "${CLEANROOM_WORK:-/var/tmp}/reader-config-debootstrap.XXXXXX")
    trap 'rm -rf --one-file-system "$fresh"' EXIT
    if ! debootstrap --variant=minbase --arch="$arch" "$suite" "$fresh/root" "$mirror" >"$fresh/debootstrap.log" 2>&1; then
        tail -n 30 "$fresh/debootstrap.log" >&2
        [[ -f $fresh/root/debootstrap/debootstrap.log ]] && tail -n 30 "$fresh/root/debootstrap/debootstrap.log" >&2
        rm -rf --one-file-system "$fresh"
        echo "cleanroom.sh: debootstrap failed" >&2
        exit 1
    fi
    rm -rf "$fresh/root/var/cache/apt/archives/"*.deb "$fresh/root/var/lib/apt/lists/"*
    # Written beside its place and then renamed, so that a run cut short, or
    # another run at the same time, never leaves a partial tarball there.
    tar --numeric-owner --xattrs --xattrs-include='*' -C "$fresh/root" -czf "$fresh/root.tar.gz" .
    mv "$fresh/root.tar.gz" "$tarball.$$"
    mv "$tarball.$$" "$tarball"
    rm -rf --one-file-system "$fresh"
    trap - EXIT
fi

work=$(mktemp -d "${CLEANROOM_WORK:-/var/tmp}/reader-config-cleanroom.XXXXXX")
chroot=$work/root

# Every process still running in the root is ended, then what was mounted
# there is unmounted (deepest first), then the root is removed.
cleanup() {
    local status=$? pid mount
    trap - EXIT INT TERM HUP
    for pid in /proc/[0-9]*; do
        if [[ $(readlink "$pid/root" 2>/dev/null) == "$chroot" ]]; then
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    sleep 0.2
    while read -r mount; do
        umount "$mount" 2>/dev/null || umount -l "$mount" || true
    done < <(awk -v root="$chroot/" 'index($5, root) == 1 { print $5 }' /proc/self/mountinfo | sort -r)
    if awk -v root="$chroot/" 'index($5, root) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
        echo "cleanroom.sh: something is still mounted under $chroot; left as it is" >&2
    elif ((keep)); then
        echo "cleanroom.sh: the root is kept in $chroot"
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

step "unpacking the minimal root into $chroot"
mkdir "$chroot"
tar --numeric-owner --xattrs --xattrs-include='*' -C "$chroot" -xpzf "$tarball"

# What a booted system gives a program: /proc, /sys, a /dev of its own with
# the usual nodes, its own pseudo-terminals (the emulator's ports) and /dev/shm.
mount -t proc proc "$chroot/proc"
mount -t sysfs -o ro sysfs "$chroot/sys"
mount -t tmpfs -o mode=755,nosuid tmpfs "$chroot/dev"
for node in null zero full random urandom tty; do
    touch "$chroot/dev/$node"
    mount --bind "/dev/$node" "$chroot/dev/$node"
done
mkdir "$chroot/dev/pts" "$chroot/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$chroot/dev/pts"
ln -s pts/ptmx "$chroot/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$chroot/dev/shm"
ln -s /proc/self/fd "$chroot/dev/fd"
ln -s /proc/self/fd/0 "$chroot/dev/stdin"
ln -s /proc/self/fd/1 "$chroot/dev/stdout"
ln -s /proc/self/fd/2 "$chroot/dev/stderr"

cp /etc/resolv.conf "$chroot/etc/resolv.conf" 2>/dev/null || true
cp /etc/hosts "$chroot/etc/hosts" 2>/dev/null || true
printf 'deb %s main\n' "${sources[@]}" > "$chroot/etc/apt/sources.list"
# No service starts inside the root.
printf '#!/bin/sh\nexit 101\n' > "$chroot/usr/sbin/policy-rc.d"
chmod 755 "$chroot/usr/sbin/policy-rc.d"

in_root() { chroot "$chroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@" </dev/null; }

step "installing sudo and git, adding the user $user"
in_root DEBIAN_FRONTEND=noninteractive apt-get update -qq
in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo git >/dev/null
in_root useradd --create-home --shell /bin/bash --groups sudo "$user"
# No password to type: the runs have no terminal.
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" > "$chroot/etc/sudoers.d/$user"
chmod 440 "$chroot/etc/sudoers.d/$user"

home=/home/$user
commit=$(git -C "$root" rev-parse HEAD)
step "cloning commit $commit into $home/reader-config"
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
    echo "cleanroom.sh: uncommitted changes are not tried, only the commit" >&2
fi
git init -q "$chroot$home/reader-config"
git -C "$chroot$home/reader-config" fetch -q --depth=1 "file://$root" "$commit"
git -C "$chroot$home/reader-config" checkout -q --detach FETCH_HEAD
in_root chown -R "$user:$user" "$home/reader-config"

# A command of the user's, in the clone, as from a login without a terminal.
as_user() {
    in_root runuser -u "$user" -- /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash CI="${CI:-}" \
        CMAKE_BUILD_PARALLEL_LEVEL="$jobs" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        bash -c "cd ~/reader-config && $1"
}

step "as $user: scripts/run.sh --seconds $run_seconds (installs, builds, runs the tool with no display)"
as_user "scripts/run.sh --seconds $run_seconds"
# The emulator's "ready" line names its registry entry, VID-PID-SERIAL; the
# window logs each reader it lists as "..., Serial Number = SERIAL".
eventlog=$chroot$home/.local/share/reader-config/events.log
serial=$(sed -n 's|^ready .*/[0-9A-Fa-f]\{4\}-[0-9A-Fa-f]\{4\}-||p' "$chroot"/tmp/ovusb-demo-*/emulator.log 2>/dev/null | head -n 1)
if [[ -z $serial ]]; then
    echo "cleanroom.sh: the emulator's log has no ready line:" >&2
    cat "$chroot"/tmp/ovusb-demo-*/emulator.log >&2 || true
    exit 1
fi
if [[ ! -f $eventlog ]]; then
    echo "cleanroom.sh: the tool wrote no event log file ($home/.local/share/reader-config/events.log)" >&2
    exit 1
fi
echo "--- the tool's event log file"
cat "$eventlog"
if ! grep -q "Serial Number = $serial\$" "$eventlog"; then
    echo "cleanroom.sh: the event log file does not show the emulated reader $serial" >&2
    exit 1
fi

step "as $user: scripts/package.sh (DEB_BUILD_OPTIONS=nocheck, then lintian)"
as_user 'scripts/package.sh'
step "passed"
