#!/usr/bin/env bash
# The bridge through a real kernel's USB serial driver, with no hardware: a
# QEMU guest boots Debian's own kernel with a small busybox initramfs holding
# reader-cli, the bridge, the window's card-write driver and their libraries.
# QEMU's usb-serial device (an FTDI 0403:6001 behind an xHCI controller)
# carries reader-emulator's pseudo-terminal into the guest, where usbcore,
# usbserial and ftdi_sio present it as /dev/ttyUSB*. The guest
# (tests/vm/guest-init.sh) lists, diagnoses, reads and writes settings,
# writes 250 cards and reads them back, watches a card, is refused while the
# reader is busy, and sees the reader unplugged and re-plugged through QEMU's
# monitor; the window does a connect, a 250-card write and an unplug. The
# host then checks the line settings QEMU traced on the wire. One line at the
# end: "N passed, M failed"; exit 0 only when none failed.
#
# Installs what is missing (as root, or through sudo as a normal user, like
# scripts/install-deps.sh); the run itself needs no root and no /dev/kvm: KVM
# is used only when /dev/kvm can be written and the CPU shows vmx or svm,
# software emulation otherwise. The kernel package (the one Debian 12's
# linux-image-amd64 depends on) is fetched with apt-get download and kept,
# only vmlinuz and the USB serial modules, in
# ${XDG_CACHE_HOME:-~/.cache}/reader-config-vm/<package>_<version>/.
#
# Usage: scripts/vmtest.sh [--build-dir DIR] [--smp N] [--timeout SECONDS] [--keep] [--install-only]
#   --build-dir DIR   the build folder whose programs go into the guest (default build/;
#                     configured and built when the programs are missing or stale)
#   --smp N           the guest's processors (default 2)
#   --timeout S       the whole run's limit, boot and steps (default 240)
#   --keep            keep the run's folder (console, traces, logs) even when all passed
#   --install-only    install the packages and stop
# Environment: READER_VM_CACHE (the cache's folder), APT_LOCK_WAIT_SECONDS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=$root/build
smp=2
run_timeout=240
keep=no
install_only=no
while (($#)); do
    case "$1" in
        --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
        --build-dir=*) build=${1#--build-dir=}; shift ;;
        --smp) smp=${2:?--smp needs a number}; shift 2 ;;
        --smp=*) smp=${1#--smp=}; shift ;;
        --timeout) run_timeout=${2:?--timeout needs seconds}; shift 2 ;;
        --timeout=*) run_timeout=${1#--timeout=}; shift ;;
        --keep) keep=yes; shift ;;
        --install-only) install_only=yes; shift ;;
        *) echo "Usage: $0 [--build-dir DIR] [--smp N] [--timeout SECONDS] [--keep] [--install-only]" >&2; exit 2 ;;
    esac
done
[[ $smp =~ ^[1-9][0-9]*$ ]] || { echo "vmtest.sh: --smp wants a positive number, not '$smp'" >&2; exit 2; }
[[ $run_timeout =~ ^[1-9][0-9]*$ ]] || { echo "vmtest.sh: --timeout wants seconds, not '$run_timeout'" >&2; exit 2; }
build=$(realpath -m "$build")
cache_root=${READER_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/reader-config-vm}
lock_wait_seconds=${APT_LOCK_WAIT_SECONDS:-900}
script_start=$SECONDS

say() { echo "vmtest.sh: $*"; }
die() { echo "vmtest.sh: $*" >&2; exit 1; }
phase_start=$SECONDS
phase() { say "$1 ($((SECONDS - phase_start)) s)"; phase_start=$SECONDS; }

# --- Packages ---------------------------------------------------------------
# QEMU for x86 (its BIOS comes with it), a static busybox for the guest's
# userland, cpio for the initramfs, kmod's depmod for the modules' order, xz
# to unpack the kernel image, a font for the window's offscreen platform.
packages=(qemu-system-x86 busybox-static cpio kmod xz-utils fonts-liberation2)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null ||
            die "missing packages: ${missing[*]}, and sudo is not installed: install them as root with apt-get install ${missing[*]}"
        sudo=(sudo)
    fi
    echo "Installing${sudo:+ with sudo}: ${missing[*]}"
    # apt-get waits for dpkg's lock by itself when told to; an update refused
    # for the lists' lock is tried again until the same time is up.
    apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait_seconds")
    deadline=$((SECONDS + lock_wait_seconds))
    until "${apt[@]}" update -qq; do
        ((SECONDS < deadline)) ||
            die "apt-get update failed for $lock_wait_seconds s; is another package manager still running?"
        echo "vmtest.sh: apt-get update failed (the package manager may be busy); trying again in 10 s" >&2
        sleep 10
    done
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
[[ $install_only == no ]] || exit 0
phase "packages"

# --- The programs -----------------------------------------------------------
# Built (or brought up to date) in the build folder; only the targets the
# guest runs, with the host's own emulator.
targets=(reader-cli ovusb reader-emulator windowcardwrite)
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null ||
    die "building ${targets[*]} in $build failed"
bin=$build/bin
for f in reader-cli libOVUSB.so reader-emulator windowcardwrite; do
    [[ -x $bin/$f || -f $bin/$f ]] || die "$bin/$f is missing after the build"
done
phase "programs in $build"

# --- The kernel -------------------------------------------------------------
# The kernel package that linux-image-amd64 depends on now, by version: a new
# kernel in Debian gives a new cache entry (old ones can be removed by hand).
kernel_package=$(apt-cache show --no-all-versions linux-image-amd64 2>/dev/null |
    sed -n 's/^Depends:.*\(linux-image-[0-9][^ ,]*-amd64\).*/\1/p' | head -n 1)
[[ -n $kernel_package ]] || die "apt knows no linux-image-amd64; run apt-get update (as root) first"
kernel_version=$(apt-cache show --no-all-versions "$kernel_package" | sed -n 's/^Version: //p' | head -n 1)
abi=${kernel_package#linux-image-}
kernel_cache=$cache_root/${kernel_package}_$kernel_version
if [[ ! -f $kernel_cache/modules/load-order ]]; then
    mkdir -p "$cache_root"
    fetch=$(mktemp -d "$cache_root/.fetch-XXXXXX")
    trap 'rm -rf --one-file-system "$fetch"' EXIT
    say "fetching $kernel_package $kernel_version"
    (cd "$fetch" && apt-get download -qq "$kernel_package=$kernel_version" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    deb=$(find "$fetch" -maxdepth 1 -name '*.deb' | head -n 1)
    [[ -n $deb ]] || die "apt-get download $kernel_package=$kernel_version gave no package"
    # The module folder as the package lays it out (lib/ or usr/lib/), then
    # only the kernel image, the module lists and the USB drivers out of it.
    modules_in_deb=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n "s|^\(.*/modules/$abi\)/modules.order$|\1|p" | head -n 1)
    [[ -n $modules_in_deb ]] || die "$deb has no modules/$abi/modules.order"
    mkdir "$fetch/tree"
    dpkg-deb --fsys-tarfile "$deb" | tar -C "$fetch/tree" -x "./boot/vmlinuz-$abi" \
        "$modules_in_deb/modules.order" "$modules_in_deb/modules.builtin" "$modules_in_deb/modules.builtin.modinfo" \
        "$modules_in_deb/kernel/drivers/usb"
    # depmod works below a base folder, looking in lib/modules/<abi>.
    if [[ $modules_in_deb != ./lib/modules/$abi ]]; then
        mkdir -p "$fetch/tree/lib/modules"
        mv "$fetch/tree/$modules_in_deb" "$fetch/tree/lib/modules/$abi"
    fi
    depmod -b "$fetch/tree" "$abi"
    dep=$fetch/tree/lib/modules/$abi/modules.dep
    # The xHCI controller's driver and the FTDI driver, each after what it
    # needs: modules.dep names a module's dependencies, the last to load first.
    order=()
    add_path() {
        local p
        for p in "${order[@]}"; do [[ $p != "$1" ]] || return 0; done
        order+=("$1")
    }
    for name in xhci-pci ftdi_sio; do
        line=$(grep -E "(^|/)$name\.ko(\.[a-z]+)?:" "$dep") || die "modules.dep of $abi has no $name"
        read -r -a needs <<<"${line#*:}"
        for ((i = ${#needs[@]} - 1; i >= 0; i--)); do add_path "${needs[i]}"; done
        add_path "${line%%:*}"
    done
    mkdir -p "$fetch/cache/modules"
    cp "$fetch/tree/boot/vmlinuz-$abi" "$fetch/cache/vmlinuz"
    cp "$dep" "$fetch/cache/modules.dep"
    for path in "${order[@]}"; do
        name=${path##*/}
        case "$name" in
            *.ko) cp "$fetch/tree/lib/modules/$abi/$path" "$fetch/cache/modules/$name" ;;
            *.ko.xz) xz -dc "$fetch/tree/lib/modules/$abi/$path" >"$fetch/cache/modules/${name%.xz}"; name=${name%.xz} ;;
            *) die "cannot load $path: busybox insmod takes plain or xz-packed modules only" ;;
        esac
        echo "$name" >>"$fetch/cache/modules/load-order"
    done
    rm -rf --one-file-system "$kernel_cache"
    mv "$fetch/cache" "$kernel_cache"
    rm -rf --one-file-system "$fetch"
    trap - EXIT
    say "kept $(du -sh "$kernel_cache" | cut -f1) in $kernel_cache: vmlinuz, $(tr '\n' ' ' <"$kernel_cache/modules/load-order")"
fi
phase "kernel $kernel_package $kernel_version"

# --- The run's folder and its processes ---------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/reader-vmtest.XXXXXX")
pids=()
passed=0
failed=0
finish() {
    local status=$?
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [[ $keep == yes ]] || ((failed > 0 || status != 0)); then
        echo "vmtest.sh: the run's folder is kept: $work"
    else
        rm -rf --one-file-system "$work"
    fi
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The kernel to boot: the uncompressed image when the package's vmlinuz holds
# one with a PVH entry, which QEMU starts directly (no BIOS decompression in
# software emulation, several seconds saved); else vmlinuz itself.
kernel=$kernel_cache/vmlinuz
xz_at=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$kernel" | head -n 1 | cut -d: -f1 || true)
if [[ -n $xz_at ]] && tail -c +$((xz_at + 1)) "$kernel" | xz -dc --single-stream >"$work/vmlinux" 2>/dev/null &&
    [[ $(head -c 4 "$work/vmlinux" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] &&
    LC_ALL=C grep -qaF 'Xen' "$work/vmlinux"; then
    kernel=$work/vmlinux
else
    rm -f "$work/vmlinux"
fi

# --- The guest's initramfs ----------------------------------------------------
image=$work/initramfs
mkdir -p "$image"/{bin,dev,proc,sys,tmp,run,root,etc/ovusb,lib/modules,opt/reader}
cp "$root/tests/vm/guest-init.sh" "$image/init"
chmod 0755 "$image/init"
echo 'root:x:0:0:root:/root:/bin/sh' >"$image/etc/passwd"
echo 'root:x:0:' >"$image/etc/group"
cp /bin/busybox "$image/bin/busybox"
cp "$kernel_cache"/modules/*.ko "$kernel_cache/modules/load-order" "$image/lib/modules/"
cp "$bin/reader-cli" "$bin/libOVUSB.so" "$bin/windowcardwrite" "$image/opt/reader/"
[[ ! -d $bin/translations ]] || cp -r "$bin/translations" "$image/opt/reader/"
# Without their debugging sections (40 MB of a RelWithDebInfo build), which
# the guest would only copy about while it unpacks the image.
if command -v strip >/dev/null; then
    strip --strip-debug "$image/opt/reader/reader-cli" "$image/opt/reader/libOVUSB.so" "$image/opt/reader/windowcardwrite"
fi
offscreen=$(find /usr/lib -path '*/qt6/plugins/platforms/libqoffscreen.so' -print -quit)
[[ -n $offscreen ]] || die "Qt's offscreen platform plugin (libqoffscreen.so) is not installed"
mkdir -p "$image$(dirname "$offscreen")"
cp "$offscreen" "$image$offscreen"
# Fontconfig's configuration and one sans family for the offscreen platform.
cp -a /etc/fonts "$image/etc/"
[[ ! -d /usr/share/fontconfig ]] || { mkdir -p "$image/usr/share"; cp -a /usr/share/fontconfig "$image/usr/share/"; }
fonts=$(find /usr/share/fonts -name 'LiberationSans-Regular.ttf' -o -name 'LiberationSans-Bold.ttf' -o -name 'DejaVuSans.ttf' | head -n 3)
[[ -n $fonts ]] || die "no Liberation Sans or DejaVu Sans font found under /usr/share/fonts"
for f in $fonts; do
    mkdir -p "$image$(dirname "$f")"
    cp "$f" "$image$f"
done
# Every shared library the programs and the plugin need, at the path the
# host's loader finds it (the dynamic loader too), with ldd's own answer.
for elf in "$image/bin/busybox" "$image/opt/reader/reader-cli" "$image/opt/reader/libOVUSB.so" \
    "$image/opt/reader/windowcardwrite" "$image$offscreen"; do
    deps=$(ldd "$elf" 2>&1 || true)
    if grep -q 'not found' <<<"$deps"; then
        die "ldd $elf: $(grep 'not found' <<<"$deps" | tr '\n' ' ')"
    fi
    while read -r lib; do
        [[ -e $image$lib ]] && continue
        mkdir -p "$image$(dirname "$lib")"
        cp -L "$lib" "$image$lib"
    done < <(sed -n -e 's/.*=> \(\/[^ ]*\) (0x.*/\1/p' -e 's/^[[:space:]]*\(\/[^ ]*\) (0x.*/\1/p' <<<"$deps")
done
(cd "$image" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$work/initramfs.cpio"
phase "guest image: $(du -h "$work/initramfs.cpio" | cut -f1) uncompressed"

# --- The emulator ---------------------------------------------------------------
# The reader on the host, with a runtime folder of its own, a serial number
# and firmware version the guest checks, and a control pipe for the cards
# the guest asks for.
serial=VMREADER01
mkdir -m 0700 "$work/run"
XDG_RUNTIME_DIR=$work/run "$bin/reader-emulator" --serial "$serial" --version 2.07 --state "$work/reader-state.txt" \
    --control "$work/control" --no-stdin >"$work/emulator.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do
    grep -q '^ready ' "$work/emulator.log" && break
    sleep 0.05
done
link=$(sed -n 's/^ready //p' "$work/emulator.log" | head -n 1)
[[ -n $link ]] || die "the emulator did not start: $(cat "$work/emulator.log")"
pts=$(readlink -f "$link")

# --- QEMU ---------------------------------------------------------------------
# ttyS0: the kernel's console, to a file. ttyS1: the steps' channel, a pair
# of named pipes (QEMU reads steps.in and writes steps.out). The monitor on
# another pair. The reader: the emulator's terminal as a serial chardev, the
# guest's side of it an FTDI usb-serial device on an xHCI controller.
accel=(-accel tcg)
accel_name="software emulation (TCG)"
if [[ -w /dev/kvm ]] && grep -qE '^flags.*\b(vmx|svm)\b' /proc/cpuinfo; then
    accel=(-accel kvm -cpu host)
    accel_name=KVM
fi
for pipe in steps monitor; do
    mkfifo "$work/$pipe.in" "$work/$pipe.out"
done
usb_device="usb-serial,id=reader,bus=xhci.0,chardev=readerline,serial=$serial"
qemu-system-x86_64 -M q35 -m 1024 -smp "$smp" "${accel[@]}" -nodefaults -no-user-config -display none -no-reboot \
    -nic none \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet panic=-1 vm.serial=$serial" \
    -chardev file,id=console,path="$work/console.log" -serial chardev:console \
    -chardev pipe,id=steps,path="$work/steps" -serial chardev:steps \
    -chardev pipe,id=monitor,path="$work/monitor" -mon chardev=monitor,mode=readline \
    -device qemu-xhci,id=xhci \
    -chardev serial,id=readerline,path="$pts" \
    -device "$usb_device" \
    -trace 'usb_serial_set_*' -D "$work/qemu-trace.log" \
    >"$work/qemu.log" 2>&1 &
qemu=$!
pids+=($qemu)
say "booting: $kernel_package, -smp $smp, $accel_name; the reader's terminal $pts"
# Opened read-write, so that neither side waits for the other to open.
exec 3<>"$work/steps.out" 4<>"$work/steps.in" 5<>"$work/monitor.in" 6<>"$work/monitor.out"
: >"$work/monitor.log"
cat <&6 >>"$work/monitor.log" &
pids+=($!)
exec 6<&-

# A monitor command; waits (up to 10 s) for the monitor's next prompt after
# it, and fails when the monitor answered with an error.
monitor_reply=""
monitor() {
    local from i
    from=$(stat -c %s "$work/monitor.log")
    printf '%s\n' "$1" >&5
    for ((i = 0; i < 200; i++)); do
        monitor_reply=$(tail -c +$((from + 1)) "$work/monitor.log" | tr -d '\r')
        # The command's echo, its answer, then the next prompt.
        [[ $monitor_reply == *"$1"*"(qemu)"* ]] && break
        sleep 0.05
    done
    [[ $monitor_reply == *"(qemu)"* ]] || { monitor_reply="no answer from the monitor"; return 1; }
    ! grep -qiE 'error|in use|not found' <<<"$monitor_reply"
}
# Puts the reader's USB device back; the chardev may still be let go by the
# device just removed, so a refusal is tried again for a moment.
plug() {
    local i
    for ((i = 0; i < 20; i++)); do
        monitor "device_add $usb_device" && return 0
        sleep 0.1
    done
    return 1
}

pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

# --- The guest's steps, line by line ------------------------------------------
deadline=$((script_start + run_timeout))
planned=0
reported=0
ended=no
partial=""
booted_at=$SECONDS
answer() { printf 'done %s\n' "$1" >&4; }
# A command for the emulator on its control pipe; never waits long on a pipe
# that nobody reads any more.
to_emulator() {
    timeout 5 bash -c 'printf "%s\n" "$1" >"$2"' _ "$1" "$work/control" || echo "host: the emulator took no \"$1\""
}
handle() {
    local line=$1
    printf '%4d s  %s\n' $((SECONDS - booted_at)) "$line" >>"$work/steps.log"
    case "$line" in
        "vm: plan "*) planned=${line#vm: plan } ;;
        "vm: ok "*) pass "guest: ${line#vm: ok }"; reported=$((reported + 1)) ;;
        "vm: fail "*) fail "guest: ${line#vm: fail }"; reported=$((reported + 1)) ;;
        "vm: note "*) echo "note: ${line#vm: note }" ;;
        "vm: ask present "*)
            to_emulator "present ${line#vm: ask present }"
            answer "${line#vm: ask }" ;;
        "vm: ask remove")
            to_emulator remove
            answer remove ;;
        "vm: ask unplug")
            monitor "device_del reader" || echo "host: device_del failed: $monitor_reply"
            answer unplug ;;
        "vm: ask plug")
            plug || echo "host: device_add failed: $monitor_reply"
            answer plug ;;
        "vm: end") ended=yes ;;
        vm:*) echo "host: a line the host does not know: $line" ;;
    esac
}
while [[ $ended == no ]]; do
    if ((SECONDS >= deadline)); then
        fail "the run ended by its time-out of $run_timeout s"
        break
    fi
    if IFS= read -r -t 1 chunk <&3; then
        line=${partial}${chunk}
        partial=""
        handle "${line%$'\r'}"
    elif (($? > 128)); then
        # A time-out: what came of a line waits for the rest of it.
        partial+=$chunk
        if ! kill -0 "$qemu" 2>/dev/null; then
            break
        fi
    else
        break
    fi
done
steps_seconds=$((SECONDS - booted_at))
# The guest powers itself off; it may take a moment.
for ((i = 0; i < 50; i++)); do
    kill -0 "$qemu" 2>/dev/null || break
    sleep 0.1
done
kill "$qemu" 2>/dev/null || true
wait "$qemu" 2>/dev/null || true
[[ $ended == yes ]] || fail "the guest did not end its steps: $(tail -n 5 "$work/console.log" | tr '\n' ' ')"
if ((reported < planned)); then
    fail "the guest reported $reported of its $planned checks"
    failed=$((failed + planned - reported - 1))
fi

# --- The line settings on the wire, as QEMU traced them ------------------------
# The bridge sets 115200 bit/s, 8 data bits, no parity, 1 stop bit and no flow
# control for as long as it holds the port, and gives the port its own
# settings back when it closes it (a fresh ttyUSB's 9600 bit/s, XON/XOFF).
# The FTDI chip makes its speed from 3 MHz by an integer divisor: 115200 is
# 3000000/26 = 115384 on the wire, as QEMU reports it; a speed within the 3 %
# that a UART tolerates counts as 115200.
trace=$work/qemu-trace.log
speeds=$(awk '/usb_serial_set_baud/ { rate = $NF; print (rate >= 111744 && rate <= 118656) ? "fast" : rate }' "$trace")
if grep -qx fast <<<"$speeds"; then
    pass "wire: 115200 bit/s ($(grep -o 'baud rate [0-9]*' "$trace" | sort -u | tr '\n' ' '))"
else
    fail "wire: never 115200 bit/s: $(grep -o 'baud rate [0-9]*' "$trace" | sort | uniq -c | tr '\n' ' ')"
fi
if grep -qE 'usb_serial_set_data.*parity N, data bits 8, stop bits 1' "$trace" &&
    ! grep 'usb_serial_set_data' "$trace" | grep -vqE 'parity N, data bits 8, stop bits 1'; then
    pass "wire: 8N1"
else
    fail "wire: not 8N1 throughout: $(grep usb_serial_set_data "$trace" | sort | uniq -c | tr '\n' ' ')"
fi
# Flow control while the bridge holds the port: every change between a
# speed of 115200 and the next change of speed.
flow=$(awk '/usb_serial_set_baud/ { rate = $NF; fast = (rate >= 111744 && rate <= 118656) }
            fast && /usb_serial_set_(flow_control|xonxoff)/ { print }' "$trace")
if [[ -n $flow ]] && ! grep -vq 'flow control 0$' <<<"$flow"; then
    pass "wire: flow control off at 115200 ($(wc -l <<<"$flow") changes, all 0)"
else
    fail "wire: flow control at 115200: $(sort <<<"$flow" | uniq -c | tr '\n' ' ')"
fi
if grep -qx fast <<<"$speeds" && [[ $(tail -n 1 <<<"$speeds") == 9600 ]]; then
    pass "wire: the port's own 9600 bit/s back after the last close"
else
    fail "wire: the port's own speed not back after the last close (last: $(tail -n 1 <<<"$speeds"))"
fi

say "$accel_name, -smp $smp: guest boot and steps $steps_seconds s, whole run $((SECONDS - script_start)) s"
echo "$passed passed, $failed failed"
((failed == 0))
