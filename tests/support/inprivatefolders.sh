#!/bin/sh
# Runs one test program with folders of its own: a home, the XDG
# configuration, data, state and cache folders, and a runtime folder (owner
# only) where the bridge, the emulator and the tool's device watcher keep the
# readers' registry. They lie in one new temporary folder, removed when the
# test ends, so that a test leaves nothing behind in /tmp or the user's home
# and never meets the user's own emulator, settings or event log.
#   inprivatefolders.sh PROGRAM [ARGUMENT...]
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/reader-test.XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
mkdir -m 700 "$folder/runtime" || exit 1
mkdir "$folder/home" "$folder/config" "$folder/data" "$folder/state" "$folder/cache" || exit 1
HOME=$folder/home XDG_RUNTIME_DIR=$folder/runtime XDG_CONFIG_HOME=$folder/config \
    XDG_DATA_HOME=$folder/data XDG_STATE_HOME=$folder/state XDG_CACHE_HOME=$folder/cache \
    "$@"
