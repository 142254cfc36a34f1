#!/usr/bin/env bash
# Builds the programs and the tests that drive the reader link, the window and
# reader-cli once more with ThreadSanitizer into build-tsan/, and runs those
# tests there through CTest; any report fails its test.
#   scripts/tsan.sh                 the selection below
#   scripts/tsan.sh -R tst_e2e_cli  another CTest selection
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, else one per core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
"$root/scripts/install-deps.sh"
if [[ ! -f "$build/build.ninja" ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREADER_TSAN=ON \
        -DREADER_BUILD_BENCHMARKS=OFF "${launcher[@]}"
fi
# The programs and the tests of the selection below; another selection builds
# everything.
targets=(reader-cli reader-emulator ovusb windowcardwrite
         tst_supervisor tst_readersession tst_servicemenu tst_cardcapture tst_commandexchange
         tst_e2e_tool tst_e2e_readerchoice tst_e2e_busyreader tst_e2e_readerthread
         tst_e2e_interruptedwrites tst_e2e_settingsandcards tst_e2e_cli)
if [[ $# -gt 0 ]]; then
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
else
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"
fi
cd "$build"
# Qt and GLib are not built for ThreadSanitizer, so the ordering their own
# locks give is not seen: accesses made inside them are not looked at
# (ignore_noninstrumented_modules), ours are. QProcess starts the emulator and
# reader-cli from a process with threads; the child only calls exec.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ignore_noninstrumented_modules=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
selection=(-R '^(tst_supervisor|tst_readersession|tst_servicemenu|tst_cardcapture|tst_commandexchange|tst_e2e_tool|tst_e2e_readerchoice|tst_e2e_busyreader|tst_e2e_readerthread|tst_e2e_interruptedwrites|tst_e2e_settingsandcards|tst_e2e_cli)$')
if [[ $# -gt 0 ]]; then
    selection=("$@")
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 "${selection[@]}"
