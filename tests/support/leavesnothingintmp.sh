#!/bin/sh
# Test: a test program, run as CTest runs it, with no XDG_RUNTIME_DIR (as in
# a root shell or a build chroot), leaves nothing behind in /tmp or in its
# home folder. It runs in a mount namespace of its own on an empty /tmp, with
# its home folder there too; the folders of the command's own files that lie
# under /tmp (a build in /tmp) are mounted back at their places. Needs root,
# unshare and /mnt; elsewhere it is skipped (exit 77).
#   leavesnothingintmp.sh COMMAND [ARGUMENT...]    (the test's command line)
if [ "$(id -u)" -ne 0 ] || [ ! -d /mnt ] || ! unshare --mount true 2>/dev/null; then
    echo "skipped: needs root, /mnt and unshare --mount"
    exit 77
fi
exec unshare --mount sh -c '
    # The old /tmp stays reachable at /mnt, within this namespace only.
    mount --bind /tmp /mnt && mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 77
    for file in "$@"; do
        case $file in
            /tmp/*)
                folder=$(dirname "$file")
                mkdir -p "$folder" && mount --bind "/mnt/${folder#/tmp/}" "$folder" || exit 1 ;;
        esac
    done
    mkdir /tmp/home || exit 1
    before=$(find /tmp -xdev | sort)
    unset XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME TMPDIR
    HOME=/tmp/home "$@"
    status=$?
    left=$(find /tmp -xdev | sort | grep -vxF "$before")
    if [ -n "$left" ]; then
        echo "left behind:" $left
        exit 1
    fi
    [ "$status" -eq 0 ] || echo "the test program failed ($status)"
    exit "$status"
' leavesnothingintmp "$@"
