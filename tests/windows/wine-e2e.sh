#!/usr/bin/env bash
# End to end under Wine: the Windows reader-cli.exe with our OVUSB.dll drives
# the Linux reader-emulator through a COM port. The emulator serves a
# pseudo-terminal; the Wine prefix maps COM9 to it (dosdevices/com9 ->
# /dev/pts/N), and OVUSB_TEST_PORTS announces COM9 to the bridge, since
# Wine's SetupAPI lists no USB serial ports. reader-cli then reads and writes
# the settings and writes and reads back a table of 250 cards; then the
# window (tst_wine_window.exe, offscreen) does the same with its own
# commands, and reader-cli sees what it saved.
#
# Usage: tests/windows/wine-e2e.sh WINDOWS_BIN EMULATOR
#   WINDOWS_BIN  the folder with reader-cli.exe, tst_wine_window.exe,
#                OVUSB.dll and the DLLs they load
#   EMULATOR     the Linux reader-emulator
# Environment: WINEPREFIX (a prefix of the test's own: its dosdevices/com9
# is replaced), WINE (default wine), WINE_E2E_SCREENSHOT (a PNG file for a
# picture of the window with the table it read back).
set -euo pipefail
bin=${1:?Usage: $0 WINDOWS_BIN EMULATOR}
emulator=${2:?Usage: $0 WINDOWS_BIN EMULATOR}
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix of the test alone}"
wine=${WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The window offscreen, drawn with the Liberation fonts (Wine hands WINEQT_*
# to the program as QT_*).
export WINEQT_QPA_PLATFORM=${WINEQT_QPA_PLATFORM:-offscreen}
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-'Z:\usr\share\fonts\truetype\liberation2'}

serial=OVWINE01
work=$(mktemp -d)
emulator_pid=
cleanup() {
    exec 8>&- 2>/dev/null || true
    if [[ -n $emulator_pid ]]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    rm -f "$WINEPREFIX/dosdevices/com9"
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "wine-e2e: FAIL: $*" >&2
    echo "--- emulator's output:" >&2
    cat "$work/emulator.log" >&2 || true
    exit 1
}
cli() {
    "$wine" "$bin/reader-cli.exe" "$@"
}

[[ -d $WINEPREFIX/dosdevices ]] || "$wine" wineboot -i >/dev/null 2>&1
# Wine's server for the prefix, started here with its output silenced: Wine
# opens the COM port's terminal as its controlling one, and the hang-up
# that the unplug gives makes the server print all its objects.
wineserver -p >/dev/null 2>&1 || true  # already running, as after a new prefix's wineboot
[[ -d $WINEPREFIX/dosdevices ]] || fail "no Wine prefix at $WINEPREFIX"

# The emulator's registry folder of its own, so that no other emulator's link
# is taken for this one's.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkfifo "$work/commands"
"$emulator" --serial "$serial" --state "$work/state.txt" <"$work/commands" >"$work/emulator.log" 2>&1 &
emulator_pid=$!
# Its standard input stays open until the end: its end quits the emulator.
exec 8>"$work/commands"
for _ in $(seq 100); do
    grep -q '^ready ' "$work/emulator.log" && break
    sleep 0.1
done
link=$(sed -n 's/^ready //p' "$work/emulator.log" | head -n 1)
[[ -n $link ]] || fail "the emulator did not announce itself"
pts=$(readlink "$link")
[[ $pts == /dev/pts/* ]] || fail "the emulator's link points at '$pts', not a pseudo-terminal"
ln -sfn "$pts" "$WINEPREFIX/dosdevices/com9"
export OVUSB_TEST_PORTS="COM9=1209:0001:$serial"
echo "wine-e2e: emulator on $pts as COM9"

step() { echo "wine-e2e: $*"; }
# The reader's settings as reader-cli reads them: MODE ADDRESS SPEED.
check_settings() {
    cli info --reader "$serial" --json >"$work/info.json" || fail "reader-cli info: exit $?"
    cat "$work/info.json"
    python3 - "$work/info.json" "$serial" "$@" <<'PY' || fail "the settings read back are not $*"
import json, sys
info = json.load(open(sys.argv[1], encoding="utf-8-sig"))
info = info[0] if isinstance(info, list) else info
text = json.dumps(info)
assert sys.argv[2] in text, text
values = {str(v).upper() for v in info.values() if not isinstance(v, (dict, list))}
for nested in info.values():
    if isinstance(nested, dict):
        values |= {str(v).upper() for v in nested.values()}
assert set(sys.argv[3:]) <= values, values
PY
}

step "list"
cli list >"$work/list.txt" || fail "reader-cli list: exit $?"
cat "$work/list.txt"
grep -q "$serial" "$work/list.txt" || fail "the reader on COM9 is not listed"

step "settings: mode 1, address 2A, speed 19200, saved"
cli settings --reader "$serial" --mode 1 --address 2A --speed 19200 --save || fail "reader-cli settings: exit $?"
check_settings 1 2A 19200
grep -q '^MODBUS_ADDR=2A$' "$work/state.txt" 2>/dev/null || grep -q '2A' "$work/state.txt" \
    || fail "the emulator's state file does not hold the saved address"

step "a table of 250 cards: write with --verify, read back, compare"
python3 - "$work/cards.csv" <<'PY'
import sys
rows = ["\ufeffФамилия;Выходы;Номер карты"]
for i in range(250):
    rows.append(f"Фамилия {i};{i % 3:02d}21;{900000000000 - i * 104729}")
open(sys.argv[1], "w", encoding="utf-8", newline="").write("\r\n".join(rows).replace("\ufeff\ufeff", "\ufeff") + "\r\n")
PY
cards_win=$(winepath -w "$work/cards.csv")
back_win=$(winepath -w "$work/back.csv")
cli cards write "$cards_win" --reader "$serial" --verify || fail "reader-cli cards write: exit $?"
cli cards read --reader "$serial" -o "$back_win" --format csv || fail "reader-cli cards read: exit $?"
cli cards compare "$cards_win" --reader "$serial" || fail "reader-cli cards compare: exit $?"
python3 - "$work/cards.csv" "$work/back.csv" <<'PY' || fail "the table read back differs from the one written"
import sys
def rows(path):
    lines = open(path, encoding="utf-8-sig").read().splitlines()
    return sorted(lines[1:])
a, b = rows(sys.argv[1]), rows(sys.argv[2])
assert len(a) == 250 and len(b) == 250, (len(a), len(b))
# The reader keeps card numbers and outputs; the surnames are the file's.
key = lambda line: tuple(line.split(";")[1:])
assert sorted(map(key, a)) == sorted(map(key, b)), "card numbers or outputs differ"
PY

step "the window: the reader comes up, settings saved, 250 cards written and read back"
window_env=(READER_WINE_SERIAL="$serial" READER_WINE_STATE="$(winepath -w "$work/state.txt")"
            READER_WINE_SETTINGS=1,2A,19200)
if [[ -n ${WINE_E2E_SCREENSHOT:-} ]]; then
    rm -f "$WINE_E2E_SCREENSHOT"
    window_env+=(READER_WINE_SCREENSHOT="$(winepath -w "$WINE_E2E_SCREENSHOT")")
fi
env "${window_env[@]}" "$wine" "$bin/inprivatefolders.exe" "$bin/tst_wine_window.exe" \
    || fail "tst_wine_window.exe: exit $?"
check_settings 0 3C 57600
[[ $(grep -c '^card=' "$work/state.txt") -eq 250 ]] || fail "the emulator does not hold the window's 250 cards"
if [[ -n ${WINE_E2E_SCREENSHOT:-} ]]; then
    [[ -s $WINE_E2E_SCREENSHOT ]] || fail "no picture of the window in $WINE_E2E_SCREENSHOT"
    echo "wine-e2e: picture of the window: $WINE_E2E_SCREENSHOT"
fi

step "watch: a card held at the reader, then the reader unplugged"
cli watch --reader "$serial" >"$work/watch.txt" 2>&1 &
watch_pid=$!
sleep 4
echo "present 123456789" >&8
for _ in $(seq 100); do
    grep -q 123456789 "$work/watch.txt" && break
    sleep 0.1
done
echo unplug >&8
set +e
wait "$watch_pid"
watched=$?
set -e
cat "$work/watch.txt"
grep -q '^123456789' "$work/watch.txt" || fail "reader-cli watch did not print the card held at the reader"
[[ $watched -eq 3 ]] || fail "reader-cli watch on a reader unplugged: exit $watched, not 3 (reader gone)"

step "the mapping gone as the emulator's link is: no reader listed"
rm -f "$WINEPREFIX/dosdevices/com9"
set +e
cli list >"$work/gone.txt" 2>&1
listed=$?
set -e
cat "$work/gone.txt"
[[ $listed -eq 3 ]] || fail "reader-cli list with COM9 gone: exit $listed, not 3 (no reader)"

echo "wine-e2e: passed"
