#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan, and runs each for a while
# (default 60 s) over its corpus. New crashes are written into the target's corpus folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

./scripts/install-deps.sh
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    apt-get install -y -qq clang libclang-rt-dev >/dev/null 2>&1 \
        || apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
fi

build_dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DLUMORA_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

status=0
for fuzzer in "$build_dir"/bin/fuzz_*; do
    name=$(basename "$fuzzer"); name=${name#fuzz_}
    corpus=tests/fuzz/corpus/$name
    mkdir -p "$corpus"
    # New inputs go to a scratch folder; only crashes are written into the committed corpus.
    scratch=$(mktemp -d)
    echo "== $name ($seconds s)"
    "$fuzzer" -max_total_time="$seconds" -artifact_prefix="$corpus/crash-" "$scratch" "$corpus" \
        || status=1
    rm -rf "$scratch"
done
exit $status
