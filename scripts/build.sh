#!/usr/bin/env bash
# Configures and builds into build/ (benchmarks too when HOURVANE_BENCH=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/hourvane-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOURVANE_BENCH="${HOURVANE_BENCH:-ON}" >/dev/null
cmake --build build -j "$(nproc)" "$@"
