#!/usr/bin/env bash
# Sets everything up and runs every test: installs what is missing, builds, runs CTest.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${LUMORA_BUILD_DIR:-build}
jobs=${LUMORA_JOBS:-$(nproc)}

if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$PWD"
    export CCACHE_NOHASHDIR=1
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
ctest --output-on-failure -j "$jobs" "$@"
