#!/usr/bin/env bash
# Runs the tool against the reader emulator: installs what is missing, builds
# the programs it runs (the tool, the bridge and the emulator; not the tests
# or the benchmarks), starts build/bin/reader-emulator on a fresh copy of
# emulator/demo-state.txt, runs build/bin/reader-config, and stops the
# emulator when the tool exits.
#
# The emulator takes its commands from a named pipe, so that a card can be
# presented from a second terminal while the tool runs:
#   echo "present 1234567890123" > "$XDG_RUNTIME_DIR/ovusb-demo/control"
#   (without XDG_RUNTIME_DIR: /tmp/ovusb-demo-<uid>/control)
# Other commands: remove, unplug, plug, show (see emulator/README.md). The
# emulator's own lines go to emulator.log in the same folder.
#
# Needs a display; without one (a server, an ssh session) it starts the tool
# on a virtual one of its own (xvfb-run, which it installs with the rest),
# where nobody sees the window, but the emulator and its pipe work as usual.
#
#   scripts/run.sh                until the tool is closed
#   scripts/run.sh --seconds N    ends the tool after N seconds (SIGTERM), for
#                                 runs nobody watches; exits 0 when it ran
#                                 that long, else with the tool's status
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=
case "${1:-}" in
    --seconds)
        if [[ ! ${2:-} =~ ^[1-9][0-9]*$ ]]; then
            echo "Usage: $0 [--seconds N]   (N: a whole number of seconds, at least 1)" >&2
            exit 2
        fi
        seconds=$2
        ;;
    "") ;;
    *) echo "Usage: $0 [--seconds N]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" --run

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    if [[ -n "${RUN_SH_VIRTUAL_DISPLAY:-}" ]] || ! command -v xvfb-run >/dev/null; then
        echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset) and no virtual one (xvfb-run) could be started" >&2
        exit 1
    fi
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): starting the tool on a virtual one (xvfb-run)" >&2
    exec env RUN_SH_VIRTUAL_DISPLAY=1 xvfb-run -a "$0" "$@"
fi

"$root/scripts/build.sh" reader-config ovusb reader-emulator

if [[ "${XDG_RUNTIME_DIR:-}" == /* ]]; then
    demo=$XDG_RUNTIME_DIR/ovusb-demo
else
    demo=/tmp/ovusb-demo-$(id -u)
fi
mkdir -p -m 700 "$demo"
if [[ -L "$demo" || ! -d "$demo" || ! -O "$demo" ]]; then
    echo "run.sh: $demo must be a folder of your own" >&2
    exit 1
fi
cp "$root/emulator/demo-state.txt" "$demo/state.txt"
control=$demo/control
log=$demo/emulator.log
# The folder is this script's own: whatever stands at the control path and is
# not a named pipe (a file left by an "echo ... > control" while the tool was
# closed, say) is cleared, so that the emulator can make its pipe there.
if [[ -L "$control" || ( -e "$control" && ! -p "$control" ) ]]; then
    echo "run.sh: removing $control, which was not a named pipe" >&2
    rm -rf -- "$control"
fi

"$build/bin/reader-emulator" --no-stdin --state "$demo/state.txt" --control "$control" >"$log" 2>&1 &
emulator=$!
stop_emulator() {
    kill "$emulator" 2>/dev/null || true
    wait "$emulator" 2>/dev/null || true
}
trap stop_emulator EXIT

# Wait for the emulator's registry link, which its "ready" line announces.
for _ in $(seq 50); do
    grep -q '^ready ' "$log" 2>/dev/null && break
    if ! kill -0 "$emulator" 2>/dev/null; then
        echo "run.sh: the emulator did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^ready ' "$log"; then
    echo "run.sh: the emulator did not get ready; see $log" >&2
    exit 1
fi
echo "Emulator running (log: $log). Present a card from another terminal with:"
echo "  echo \"present 1234567890123\" > $control"

status=0
if [[ -z $seconds ]]; then
    "$build/bin/reader-config" || status=$?
    exit "$status"
fi
# timeout says 124 when the time was up and the tool ended on SIGTERM; a
# tool that does not end within 10 s more is killed (137), a failure.
timeout -k 10 "$seconds" "$build/bin/reader-config" || status=$?
if ((status == 124)); then
    echo "run.sh: the tool ran $seconds s and was ended"
    status=0
fi
exit "$status"
