#!/bin/busybox sh
# The VM test's guest: /init of the initramfs that scripts/vmtest.sh builds.
# It loads the kernel's own USB serial drivers, finds the reader that QEMU's
# usb-serial device (an FTDI 0403:6001 behind xHCI) carries from
# reader-emulator on the host, and works it with reader-cli and the window
# through the real ftdi_sio driver.
#
# It talks to the host on its second serial port (ttyS1), in whole lines:
#   vm: plan N            the number of checks it will report (its "check" lines)
#   vm: ok NAME           a check passed
#   vm: fail NAME: WHY    a check failed
#   vm: note TEXT         a figure worth keeping (times, names)
#   vm: ask WHAT          the host is to act: "present NUMBER", "unplug", "plug"
#   vm: end               all is done; the guest powers off
# and the host answers each ask with "done WHAT" once it has acted (a card
# given to the emulator, the USB device taken away or put back through QEMU's
# monitor). A port is never named in advance: each is found by listing sysfs,
# since a re-plugged adapter may come back under another ttyUSB name.

/bin/busybox --install -s /bin
export PATH=/bin:/opt/reader
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp /run /root /etc/ovusb
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mkdir -m 0700 -p /run/user/0
export HOME=/root XDG_RUNTIME_DIR=/run/user/0 XDG_CACHE_HOME=/tmp/cache XDG_STATE_HOME=/tmp/state
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8

# The reader's USB ID as QEMU's usb-serial presents it, and the serial number
# the host gives that device.
readerId=0403:6001
serial=$(sed -n 's/.*vm.serial=\([^ ]*\).*/\1/p' /proc/cmdline)

stty -F /dev/ttyS1 raw -echo
exec 5<>/dev/ttyS1
say() { printf 'vm: %s\n' "$*" >&5; }
ok() { say "ok $1"; }
fail() { say "fail $1: $2"; }
# check NAME WHY COMMAND...: ok when COMMAND succeeds, else fail with WHY.
check() {
    name=$1 why=$2
    shift 2
    if "$@"; then ok "$name"; else fail "$name" "$why"; fi
}
# ask WHAT: the host acts and answers "done WHAT"; false when it does not
# answer within 30 s.
ask() {
    say "ask $*"
    while read -r -t 30 answer <&5; do
        answer=$(printf '%s' "$answer" | tr -d '\r')
        [ "$answer" = "done $*" ] && return 0
    done
    return 1
}
# Seconds since boot, to the hundredth.
now() { cut -d' ' -f1 /proc/uptime; }
# Milliseconds from uptime $1 to uptime $2.
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 + 0.5 }'; }

# The ttyUSB ports whose USB device has the reader's ID, one name a line.
readerPorts() {
    for tty in /sys/class/tty/ttyUSB*; do
        [ -e "$tty" ] || continue
        usb=$(readlink -f "$tty/device/../..")
        [ "$(cat "$usb/idVendor" 2>/dev/null):$(cat "$usb/idProduct" 2>/dev/null)" = "$readerId" ] &&
            echo "${tty##*/}"
    done
}
# waitPort [NOT]: waits up to 15 s for a reader port (other than NOT) with its
# device node; prints its name.
waitPort() {
    i=0
    while [ $i -lt 150 ]; do
        for p in $(readerPorts); do
            [ "$p" != "${1:-}" ] && [ -c "/dev/$p" ] && { echo "$p"; return 0; }
        done
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
# waitNoPort NAME: waits up to 15 s for the port's sysfs entry to go.
waitNoPort() {
    i=0
    while [ $i -lt 150 ]; do
        [ -e "/sys/class/tty/$1" ] || return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
# waitFor FILE TEXT [TENTHS]: waits for TEXT in FILE (default 15 s).
waitFor() {
    i=0
    while [ $i -lt "${3:-150}" ]; do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
cli() { timeout 60 reader-cli "$@"; }

# Every check of this script stands at the start of a line of its own.
say "plan $(grep -c '^check ' "$0")"

# 1. The kernel's drivers, in the order modules.dep gives.
loaded=yes
while read -r module; do
    insmod "/lib/modules/$module" || loaded=no
done </lib/modules/load-order
check modules "insmod failed" [ $loaded = yes ]

# 2. The adapter appears as a ttyUSB port of the FTDI driver.
port=$(waitPort)
check enumerated "no ttyUSB port with ID $readerId" [ -n "$port" ]
say "note port $port, driver $(basename "$(readlink -f /sys/class/tty/$port/device/driver)")"
check driver "port $port is not ftdi_sio's" \
    [ "$(basename "$(readlink -f /sys/class/tty/$port/device/driver)")" = ftdi_sio ]

# 3. A port whose ID is not allow-listed is neither listed nor opened; the
# diagnosis names it, its ID and the allow-list.
echo "1209:0001" >/etc/ovusb/devices
cli list >/tmp/list.out 2>&1
status=$?
check not-listed "listed with the ID not allowed (exit $status)" [ $status -eq 3 ]
check diagnosis "no diagnosis naming /dev/$port, $readerId and the allow-list: $(tr '\n' ' ' </tmp/list.out)" \
    sh -c "grep -q '/dev/$port' /tmp/list.out && grep -q '$readerId' /tmp/list.out && grep -q /etc/ovusb/devices /tmp/list.out"

# 4. Allow-listed, it is listed with the serial number of its USB device.
echo "$readerId" >/etc/ovusb/devices
cli list --json >/tmp/list.json 2>&1
check list "not listed as $serial, 0403:6001: $(tr '\n' ' ' </tmp/list.json)" \
    sh -c "grep -q '\"serial\": \"$serial\"' /tmp/list.json && grep -q '\"vid\": \"0403\"' /tmp/list.json && grep -q '\"pid\": \"6001\"' /tmp/list.json && grep -q '\"status\": \"ok\"' /tmp/list.json"

# 5. Settings read, written and saved, and read back.
cli info --json >/tmp/info.json 2>&1
check info "info: $(tr '\n' ' ' </tmp/info.json)" grep -q '"version": "2.07"' /tmp/info.json
cli settings --mode 1 --address 3C --speed 57600 --save >/tmp/settings.out 2>&1
status=$?
check settings-write "exit $status: $(tr '\n' ' ' </tmp/settings.out)" [ $status -eq 0 ]
cli info --json >/tmp/info.json 2>&1
check settings-read "not read back: $(tr '\n' ' ' </tmp/info.json)" \
    sh -c "grep -q '\"mode\": 1' /tmp/info.json && grep -q '\"address\": \"3C\"' /tmp/info.json && grep -q '\"speed\": 57600' /tmp/info.json"

# 6. 250 cards written and verified, read back byte for byte, compared. The
# file is in the card list format (surname;outputs;number, CR LF), sorted by
# number as the reader keeps them, every outputs code a different mix.
# The numbers are above 2^32 (a card number has 40 bits), made as text since
# awk's %d stops at 2^31.
awk 'BEGIN { for (i = 0; i < 250; i++) printf ";%d%d%d%d;5%09d\r\n", i % 3, int(i / 3) % 3, int(i / 9) % 3, int(i / 27) % 3, i * 7919 }' >/tmp/cards.txt
started=$(now)
cli cards write /tmp/cards.txt --verify >/tmp/write.out 2>&1
status=$?
say "note cards write --verify of 250 cards: $(ms "$started" "$(now)") ms"
check cards-write "exit $status: $(tail -n 3 /tmp/write.out | tr '\n' ' ')" [ $status -eq 0 ]
cli cards read -o /tmp/back.txt >/tmp/read.out 2>&1
check cards-read "not byte-exact: $(cmp /tmp/cards.txt /tmp/back.txt 2>&1) $(tr '\n' ' ' </tmp/read.out)" \
    cmp -s /tmp/cards.txt /tmp/back.txt
cli cards compare /tmp/cards.txt >/tmp/compare.out 2>&1
status=$?
check cards-compare "exit $status: $(tr '\n' ' ' </tmp/compare.out)" [ $status -eq 0 ]

# 7. A card held at the reader reaches watch; while watch holds the reader,
# another command is refused as busy.
timeout 60 reader-cli watch --json >/tmp/watch.out 2>/tmp/watch.err &
watcher=$!
sleep 0.5
ask present 4242424242 && waitFor /tmp/watch.out '"card":"4242424242"'
status=$?
check watch "no card line: $(tr '\n' ' ' </tmp/watch.out) $(tr '\n' ' ' </tmp/watch.err)" [ $status -eq 0 ]
ask remove
cli info >/tmp/busy.out 2>&1
status=$?
check busy "not refused as busy (exit $status): $(tr '\n' ' ' </tmp/busy.out)" \
    sh -c "[ $status -eq 3 ] && grep -q 'reader-cli (pid ' /tmp/busy.out"

# 8. Unplugged through QEMU's monitor: watch, holding its handle, sees it go
# and ends with "no reader" (3); the port's entry goes.
ask unplug
asked=$(now)
wait $watcher
status=$?
say "note watch ended $(ms "$asked" "$(now)") ms after the host's answer to unplug (2000 of them its wait for a re-plug)"
check unplug-seen "watch ended with $status, not 3: $(tr '\n' ' ' </tmp/watch.err)" [ $status -eq 3 ]
check unplug-gone "/sys/class/tty/$port is still there" waitNoPort "$port"
cli list >/tmp/list.out 2>&1
status=$?
check unplug-list "still listed after unplug (exit $status)" [ $status -eq 3 ]

# 9. Plugged again: found by listing, works.
ask plug
port=$(waitPort)
say "note re-plugged as ${port:-nothing}"
cli info --json >/tmp/info.json 2>&1
check replug "not back after plug: $(tr '\n' ' ' </tmp/info.json)" \
    sh -c "[ -n '$port' ] && grep -q '\"serial\": \"$serial\"' /tmp/info.json && grep -q '\"speed\": 57600' /tmp/info.json"

# 10. The window (offscreen): connect with the settings read, a 250-card
# write, and the reader unplugged under it; all checked in its event log file.
mkdir -p /tmp/window /tmp/window-log
timeout 90 windowcardwrite --data /tmp/window --count 250 --first 5000000000 --then-wait-unplug \
    --log-folder /tmp/window-log >/tmp/window.out 2>&1 &
window=$!
waitFor /tmp/window.out '^written' 600
status=$?
check window-write "no write: $(tr '\n' ' ' </tmp/window.out)" [ $status -eq 0 ]
ask unplug
wait $window
status=$?
log=/tmp/window-log/events.log
check window-exit "exit $status: $(tr '\n' ' ' </tmp/window.out)" [ $status -eq 0 ]
check window-connect "no connect line in events.log" grep -q "VID = 0403, PID = 6001, Serial Number = $serial" $log
check window-settings "settings not read: $(grep -c ' Ok$' $log) Ok lines" \
    sh -c "grep -q 'DevMode Ok' $log && grep -q 'ModBusAddr Ok' $log && grep -q 'ModBusSpeed Ok' $log"
check window-cards "no write line: $(grep -v ' Ждите ' $log | tr '\n' ' ')" grep -q ' I Записано карт - 250$' $log
check window-unplug "no unplug line: $(tail -n 3 $log | tr '\n' ' ')" \
    sh -c "sed -n '/Записано карт - 250/,\$p' $log | grep -q 'Считыватель не подключён'"

# 11. A re-plug while a handle is still open on the old port: the kernel
# keeps the old name taken, so the reader comes back under another one,
# which listing finds.
ask plug
port=$(waitPort)
exec 7<>"/dev/$port"
ask unplug
waitNoPort "$port"
ask plug
again=$(waitPort "$port")
say "note re-plugged with /dev/$port held open: came back as ${again:-nothing}"
cli info --json >/tmp/info.json 2>&1
check replug-renamed "not back under a new name (was $port, now ${again:-none}): $(tr '\n' ' ' </tmp/info.json)" \
    sh -c "[ -n '$again' ] && [ '$again' != '$port' ] && grep -q '\"serial\": \"$serial\"' /tmp/info.json"
exec 7>&-

say end
sleep 0.2
poweroff -f
