#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them.
#   scripts/fuzz.sh                      each target for a short smoke on its seed corpus (CTest)
#   scripts/fuzz.sh TARGET [options...]  one target on its corpus with libFuzzer's options, e.g.
#                                        scripts/fuzz.sh fuzz_cardlist -runs=1000000 -max_total_time=600
# New inputs a run finds are kept in build-fuzz/fuzz/corpus/TARGET, crashes in the current folder.
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, else one per core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/scripts/install-deps.sh" --fuzz
if [[ ! -f "$build/build.ninja" ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREADER_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzzers
if (($#)); then
    target=$1
    shift
    exec "$build/bin/$target" "$@" "$build/fuzz/corpus/$target" "$root/fuzz/corpus/$target"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
