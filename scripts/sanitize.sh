#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UBSan (address) or ThreadSanitizer (thread)
# in a build folder of its own and runs the tests there.
#   JOBS=n   build jobs and tests run side by side (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
kind=${1:-address}
shift || true
case "$kind" in
    address|thread) ;;
    *) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
build_dir=build-$kind
cmake -S . -B "$build_dir" -G Ninja -DLUMORA_SANITIZE="$kind" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs"

export QT_NO_GLIB=1
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp second_deadlock_stack=1 halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
root=$PWD
cd "$build_dir"
status=0
ctest --output-on-failure -j "$jobs" -LE fuzz "$@" || status=$?
if [ "$kind" = address ]; then
    # The fuzz targets' corpus replays too, with the fuzz runs' allocation limit and their
    # one leak suppression (scripts/fuzz.sh says why; the slow unwinder reaches its frame).
    fuzz_asan="$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1024"
    ASAN_OPTIONS="$fuzz_asan:fast_unwind_on_malloc=0" \
        LSAN_OPTIONS="suppressions=$root/scripts/fuzz-lsan.supp print_suppressions=0" \
        ctest --output-on-failure -j "$jobs" -L fuzz "$@" || status=$?
fi
exit $status
