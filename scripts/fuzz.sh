#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan (the parsers' libraries
# instrumented too, so coverage guides the search), and runs each for a while (default 60 s)
# over its corpus. New crashes are written into the target's corpus folder.
#
#   scripts/fuzz.sh [seconds] [target...]   (every target when none is named)
#   JOBS=n         build jobs and fuzzers run side by side (default: the processor count)
#   INPUT_TIMEOUT  seconds one input may take before it is reported as a time-out (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${JOBS:-$(nproc)}
input_timeout=${INPUT_TIMEOUT:-10}

./scripts/install-deps.sh
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    apt-get install -y -qq clang libclang-rt-dev >/dev/null 2>&1 \
        || apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

build_dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DLUMORA_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs" --target fuzz_targets

# A request may ask the engine for gigabytes (a face library's capacity is the caller's int):
# past 1 GiB the allocator answers null, so the engine's no-memory path is what gets fuzzed,
# instead of the sanitizer's shadow filling the machine.
export ASAN_OPTIONS="abort_on_error=1:allocator_may_return_null=1:max_allocation_size_mb=1024"
export LSAN_OPTIONS="suppressions=$PWD/scripts/fuzz-lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen TZ=UTC
export DEVSIM_CLIP_DIR=$PWD/$build_dir/devsim-clips

# One target: its output goes to a log, and a line says how it ended.
run_one() {
    local fuzzer=$1 name corpus scratch log
    name=$(basename "$fuzzer"); name=${name#fuzz_}
    corpus=tests/fuzz/corpus/$name
    log=$build_dir/fuzz-logs/$name.log
    mkdir -p "$corpus"
    # New inputs go to a scratch folder; only crashes are written into the committed corpus.
    scratch=$(mktemp -d)
    # Qt's JSON reader has no frame pointers: only the slow unwinder reaches the one Qt
    # frame that names its known leak (scripts/fuzz-lsan.supp), so the targets that read
    # JSON take it; the others keep the fast one.
    local asan=$ASAN_OPTIONS
    case " $json_targets " in *" $name "*) asan="$asan:fast_unwind_on_malloc=0" ;; esac
    if ASAN_OPTIONS=$asan "$fuzzer" -max_total_time="$seconds" -timeout="$input_timeout" \
        -artifact_prefix="$corpus/crash-" "$scratch" "$corpus" >"$log" 2>&1; then
        echo "ok     $name ($(grep -o 'cov: [0-9]*' "$log" | tail -1))"
    else
        echo "FAILED $name (see $log)"
        rm -rf "$scratch"
        return 1
    fi
    rm -rf "$scratch"
}
export -f run_one
json_targets="face_push face_reply facesim_http"
export seconds input_timeout build_dir json_targets
mkdir -p "$build_dir/fuzz-logs"
if [ $# -gt 0 ]; then
    printf "$build_dir/bin/fuzz_%s\n" "$@"
else
    ls "$build_dir"/bin/fuzz_*
fi | xargs -P "$jobs" -I{} bash -c 'run_one {}'
