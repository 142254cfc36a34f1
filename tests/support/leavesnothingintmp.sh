#!/bin/sh
# Test: a test program, run as CTest runs it, with no XDG_RUNTIME_DIR (as in
# a root shell or a build chroot), leaves nothing behind in /tmp or in its
# home folder. It runs in a mount namespace of its own on an empty /tmp, with
# its home folder there too. Needs root and unshare; elsewhere it is skipped
# (exit 77).
#   leavesnothingintmp.sh COMMAND [ARGUMENT...]    (the test's command line)
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
    echo "skipped: needs root and unshare --mount"
    exit 77
fi
exec unshare --mount sh -c '
    mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 77
    mkdir /tmp/home || exit 1
    unset XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME TMPDIR
    HOME=/tmp/home "$@"
    status=$?
    left=$(cd /tmp && find . -mindepth 1 ! -path ./home)
    if [ -n "$left" ]; then
        echo "left behind in /tmp:" "$left"
        exit 1
    fi
    [ "$status" -eq 0 ] || echo "the test program failed ($status)"
    exit "$status"
' leavesnothingintmp "$@"
