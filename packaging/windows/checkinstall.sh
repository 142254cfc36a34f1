#!/usr/bin/env bash
# Installs the Windows installer under Wine, silently, over an older copy
# (made here from the same tree with files the new one no longer has), checks
# that nothing of the older copy stays and what it put there, starts the
# installed programs, uninstalls silently and checks that the programs and
# the system's program-list entry are gone and the user's files are not.
#
# Usage: packaging/windows/checkinstall.sh INSTALLER STAGED_TREE [SCREENSHOT]
#   INSTALLER    the setup program package.sh made
#   STAGED_TREE  the tree it was made from: each of its files must be installed
#   SCREENSHOT   where to save a picture of the installed window, started with
#                Wine's real windows platform under Xvfb (in Russian)
# WINEPREFIX names the Wine prefix to install into (made when missing; a
# prefix of its own, since the check removes what it finds installed there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
installer=$(realpath "${1:?Usage: $0 INSTALLER STAGED_TREE [SCREENSHOT]}")
stage=$(realpath "${2:?Usage: $0 INSTALLER STAGED_TREE [SCREENSHOT]}")
screenshot=${3:-}
: "${WINEPREFIX:?checkinstall.sh: set WINEPREFIX to a Wine prefix of its own}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
version=$(basename "$stage"); version=${version#reader-config-}

failures=0
fail() { echo "checkinstall.sh: FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "checkinstall.sh: ok: $*"; }

# Wine's answers end their lines with CR.
winecmd() { (unset DISPLAY; wine cmd /c "$@" 2>/dev/null | tr -d '\r'); }
wineboot_done() { (unset DISPLAY; wineboot -i >/dev/null 2>&1); wineserver -w; }

[[ -f $WINEPREFIX/system.reg ]] || wineboot_done
programs=$(winepath -u 'C:\Program Files' 2>/dev/null)
instdir="$programs/Reader Config"
startmenu=$(winepath -u "$(winecmd echo %ProgramData%)\\Microsoft\\Windows\\Start Menu\\Programs\\Reader Config" 2>/dev/null)
userfolder=$(winepath -u "$(winecmd echo %LOCALAPPDATA%)\\reader-config" 2>/dev/null)
allowlist=$(winepath -u "$(winecmd echo %ProgramData%)\\reader-config\\ovusb-allow.list" 2>/dev/null)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ReaderConfig'
regquery() { (unset DISPLAY; wine reg query "$key" "$@" 2>/dev/null | tr -d '\r'); }

# What an earlier run left: its install, and the user's files it placed.
if [[ -f $instdir/uninstall.exe ]]; then
    (unset DISPLAY; wine "$instdir/uninstall.exe" /S)
    wineserver -w
fi
rm -rf "$instdir" "$startmenu" "$userfolder" "$(dirname "$allowlist")"

# The user's own settings, from before the install.
mkdir -p "$userfolder"
printf '[Main]\r\nAddress=7\r\n' > "$userfolder/CR.ini"
cp "$userfolder/CR.ini" "$WINEPREFIX/CR.ini.expected"

# An older copy, as an upgrade finds it: the tree with a library and a
# plugin that the new one no longer has, under the version before.
older=$WINEPREFIX/older
older_version=${version%.*}.$(( ${version##*.} > 0 ? ${version##*.} - 1 : 0 ))
rm -rf "$older"
mkdir -p "$older"
cp -R "$stage" "$older/tree"
printf 'an older library\r\n' > "$older/tree/Qt6Network.dll"
printf 'an older plugin\r\n' > "$older/tree/platforms/qdirect2d.dll"
# Its allow-list, which it puts into ProgramData where none is.
printf '# an older list\r\n1209:0001\r\n' > "$older/ovusb-allow.list"
"$here/makeinstaller.sh" "$older/tree" "$older_version" "$older/reader-config-$older_version-setup.exe" \
    -X"SetCompressor /FINAL zlib" -DALLOWLIST="$older/ovusb-allow.list"
(unset DISPLAY; wine "$older/reader-config-$older_version-setup.exe" /S)
wineserver -w
if [[ -f $instdir/Qt6Network.dll && -f $instdir/platforms/qdirect2d.dll ]] &&
    grep -Eq "^ *DisplayVersion +REG_SZ +$older_version\$" <<<"$(regquery)"; then
    ok "older copy $older_version installed"
else
    fail "the older copy $older_version was not installed"
fi
cmp -s "$allowlist" "$older/ovusb-allow.list" && ok "the older copy put its allow-list in place: $allowlist" ||
    fail "the older copy did not put its allow-list in place ($allowlist)"
# The administrator's own line: the list is the system's, no install's.
printf '1a86:7523\r\n' >> "$allowlist"
cp "$allowlist" "$older/ovusb-allow.list.expected"
# A plugin that no uninstaller knows (copied there by hand, or left by a
# copy whose uninstaller is gone), and the user's card list beside the programs.
printf 'a stray plugin\r\n' > "$instdir/styles/qstray.dll"
printf 'card list\r\n' > "$instdir/CardList.txt"
cp "$instdir/CardList.txt" "$older/CardList.txt.expected"

start=$SECONDS
(unset DISPLAY; wine "$installer" /S)
wineserver -w
echo "checkinstall.sh: silent install over the older copy: $((SECONDS - start)) s"

# Nothing stays but the tree, its uninstaller and the user's file.
stale=$(cd "$instdir" && find . -type f | sed 's|^\./||' | sort |
        grep -vxF -f <(cd "$stage" && find . -type f | sed 's|^\./||'; echo uninstall.exe; echo CardList.txt) | tr '\n' ' ' || true)
[[ -z $stale ]] && ok "nothing of the older copy stays" || fail "files of the older copy stay: $stale"
cmp -s "$instdir/CardList.txt" "$older/CardList.txt.expected" &&
    ok "the user's CardList.txt beside the programs stays as it was" || fail "the user's CardList.txt did not stay"
cmp -s "$userfolder/CR.ini" "$WINEPREFIX/CR.ini.expected" && ok "the user's CR.ini stays over the upgrade" ||
    fail "the user's CR.ini did not stay over the upgrade"
cmp -s "$allowlist" "$older/ovusb-allow.list.expected" && ok "the administrator's allow-list stays over the upgrade" ||
    fail "the allow-list did not stay over the upgrade: $(tr -d '\r' <"$allowlist" 2>/dev/null | tr '\n' ' ')"
cp "$older/ovusb-allow.list.expected" "$WINEPREFIX/ovusb-allow.list.expected"
rm -rf "$older"

differ=0
while IFS= read -r f; do
    cmp -s "$stage/$f" "$instdir/$f" || { fail "not installed as staged: $f"; differ=1; }
done < <(cd "$stage" && find . -type f | sed 's|^\./||')
((differ)) || ok "all $(cd "$stage" && find . -type f | wc -l) files of the tree installed in $instdir"
[[ -f $instdir/uninstall.exe ]] && ok "uninstall.exe installed" || fail "no uninstall.exe"
for part in THIRD-PARTY-NOTICES.txt licenses/LGPL-3.txt licenses/GPL-3.txt licenses/qt6-base.copyright.txt \
    help/pictures/window-ru.png help/pictures/window-en.png; do
    [[ -s $instdir/$part ]] || fail "no $part installed"
done
qt_notice=$(grep -m1 '^Qt [0-9]' "$instdir/THIRD-PARTY-NOTICES.txt" 2>/dev/null | tr -d '\r' | cut -d' ' -f1-2)
grep -q 'Lesser General Public License version 3' "$instdir/THIRD-PARTY-NOTICES.txt" 2>/dev/null && [[ -n $qt_notice ]] &&
    ok "licences and third-party notices installed ($qt_notice, LGPL-3)" ||
    fail "THIRD-PARTY-NOTICES.txt does not name Qt and its licence"
links=$(find "$startmenu" -name '*.lnk' 2>/dev/null | wc -l)
((links == 3)) && ok "Start menu: $(cd "$startmenu" && ls | tr '\n' ';')" || fail "Start menu has $links links, not 3"

entry=$(regquery)
echo "$entry" | sed -n '/REG_/p'
for value in DisplayName DisplayVersion Publisher UninstallString EstimatedSize; do
    grep -q "^ *$value *REG_" <<<"$entry" || fail "the program-list entry has no $value"
done
grep -Eq "^ *DisplayVersion +REG_SZ +$version\$" <<<"$entry" && ok "program-list entry of version $version" ||
    fail "the program-list entry does not give version $version"

# The installed programs answer from where they were installed.
(
    unset DISPLAY
    export WINEQT_QPA_PLATFORM=offscreen
    failures=0
    cli=$(wine "$instdir/reader-cli.exe" --version 2>&1 | tr -d '\r') || fail "reader-cli.exe --version: exit status $?"
    [[ $cli == "reader-cli $version" ]] && ok "installed reader-cli.exe --version: $cli" ||
        fail "installed reader-cli.exe --version says '$cli'"
    # allow writes the line where the installed bridge reads it (an administrator's prompt: Wine's).
    said=$(wine "$instdir/reader-cli.exe" allow 0403:6001 2>&1 | tr -d '\r') || fail "reader-cli.exe allow: exit status $?, $said"
    printf '0403:6001\r\n' >> "$WINEPREFIX/ovusb-allow.list.expected"
    cmp -s "$allowlist" "$WINEPREFIX/ovusb-allow.list.expected" && ok "installed reader-cli.exe allow 0403:6001: $said" ||
        fail "installed reader-cli.exe allow 0403:6001 left the list as: $(tr -d '\r' <"$allowlist" | tr '\n' ' ') ($said)"
    # report lays its pages out on Qt's offscreen platform, shipped beside the
    # window's: with no reader it starts and says so (status 3), where a
    # missing plugin would end it before a word of its own.
    status=0
    said=$(wine "$instdir/reader-cli.exe" report -o 'C:\report.html' 2>&1 | tr -d '\r') || status=$?
    if ((status == 3)) && ! grep -qi 'plugin' <<<"$said"; then
        ok "installed reader-cli.exe report starts on the offscreen platform: $said"
    else
        fail "installed reader-cli.exe report: exit status $status, $said"
    fi
    tool=$(wine "$instdir/reader-config.exe" --version 2>&1 | tr -d '\r') || fail "reader-config.exe --version: exit status $?"
    [[ $tool == "reader-config $version" ]] && ok "installed reader-config.exe --version: $tool" ||
        fail "installed reader-config.exe --version says '$tool'"
    exit "$failures"
) || failures=$((failures + $?))

# The installed window, in Russian, on Wine's own windows platform: it must
# come up (its title among the X windows) and find every translation. The
# picture is of the main window alone; the box that says no bridge is there
# (a tree without OVUSB.dll) is closed first, as a person would.
window_log=$WINEPREFIX/window.log
shot=${screenshot:-$WINEPREFIX/window.png}
rm -f "$shot" "$window_log" "$window_log.windows"
wineserver -w # a desktop that Wine began without a display shows no windows
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    instdir=$1 shot=$2 log=$3
    # The real windows platform, whatever the caller chose; Qt logs to
    # stderr, not to the debugger, so that a missing translation shows.
    LANGUAGE=ru LANG=ru_RU.UTF-8 WINEQT_QPA_PLATFORM=windows WINEQT_FORCE_STDERR_LOGGING=1 wine "$instdir/reader-config.exe" >"$log" 2>&1 &
    windows() { xwininfo -root -tree 2>/dev/null | tee "$log.windows"; }
    for _ in $(seq 1 60); do
        sleep 0.5
        windows | grep -q "\"OVCR_RozuZadozo" && break
    done
    sleep 3
    if windows | grep -q "\"Orvanta Firmware Loader\""; then
        xdotool key Return
        sleep 3
    fi
    id=$(windows | sed -n "s/^ *\(0x[0-9a-f]*\) \"OVCR_RozuZadozo.*/\1/p" | head -n 1)
    [[ -z $id ]] || import -window "$id" "$shot"
    wineserver -k
' _ "$instdir" "$shot" "$window_log" || true
wineserver -w
if grep -q '"OVCR_RozuZadozo' "$window_log.windows" 2>/dev/null; then
    ok "the installed window came up: $(grep -o '"OVCR_RozuZadozo[^"]*"' "$window_log.windows" | head -n 1)"
    if grep -q 'Translation not found' "$window_log"; then
        fail "the installed window $(grep -m1 'Translation not found' "$window_log" | tr -d '\r')"
    else
        ok "the installed window found its translations and Qt's"
    fi
else
    fail "the installed window did not come up within 30 s (its output: $(tr -d '\r' <"$window_log" | head -c 400))"
fi
if [[ -s $shot ]] && (( $(identify -format '%k' "$shot") > 16 )); then
    ok "picture of the window ($(identify -format '%wx%h' "$shot")): $shot"
else
    fail "no picture of the window in $shot"
fi

# The user's file beside the programs, made while the tool ran.
printf 'card list\r\n' > "$instdir/CardList.txt"

start=$SECONDS
(unset DISPLAY; wine "$instdir/uninstall.exe" /S)
# The uninstaller runs on from a copy of itself: wait for it to end.
wineserver -w
echo "checkinstall.sh: silent uninstall: $((SECONDS - start)) s"

left=$(cd "$instdir" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[[ $left == "CardList.txt " ]] && ok "uninstalled: only the user's CardList.txt stays in $instdir" ||
    fail "after the uninstall $instdir holds: ${left:-nothing}"
[[ ! -e $startmenu ]] && ok "Start-menu folder removed" || fail "Start-menu folder stays: $startmenu"
if regquery >/dev/null; then fail "the program-list entry stays"; else ok "program-list entry removed"; fi
cmp -s "$userfolder/CR.ini" "$WINEPREFIX/CR.ini.expected" && ok "the user's CR.ini stays as it was: $userfolder/CR.ini" ||
    fail "the user's CR.ini did not stay"
cmp -s "$allowlist" "$WINEPREFIX/ovusb-allow.list.expected" && ok "the system's allow-list stays: $allowlist" ||
    fail "the allow-list did not stay over the uninstall"

rm -rf "$instdir" "$userfolder" "$WINEPREFIX/CR.ini.expected" "$older" "$(dirname "$allowlist")" \
    "$WINEPREFIX/ovusb-allow.list.expected"
if ((failures)); then
    echo "checkinstall.sh: $failures failed" >&2
    exit 1
fi
echo "checkinstall.sh: install, start and uninstall under Wine: all passed"
