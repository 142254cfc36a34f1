# Sourced by the tests: a private runtime, configuration and home folder in
# the test's temporary folder, and the installed emulator running there.
# Sets: work (the folder), emulator_log, and stops the emulator on exit.
work=${AUTOPKGTEST_TMP:?run by autopkgtest, which names the temporary folder}
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state HOME=$work/home
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$HOME"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
emulator_log=$work/emulator.log
echo "as user $(id -un), in $work"

# start_emulator SERIAL: starts /usr/bin/reader-emulator and waits for its "ready" line.
start_emulator() {
    /usr/bin/reader-emulator --no-stdin --serial "$1" --state "$work/state.txt" >"$emulator_log" 2>&1 &
    emulator_pid=$!
    trap 'kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        grep -q '^ready ' "$emulator_log" && return 0
        kill -0 "$emulator_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the emulator did not get ready:" >&2
    cat "$emulator_log" >&2
    exit 1
}

# expect WHAT ACTUAL EXPECTED: fails the test when they differ.
expect() {
    if [ "$2" != "$3" ]; then
        printf '%s: got\n%s\nexpected\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
    echo "ok: $1"
}
