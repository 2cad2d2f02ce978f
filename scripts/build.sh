#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR BUILD_TYPE [extra cmake args...]
# KINU_TARGETS, when set, names the targets to build instead of all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; type=$2; shift 2
launcher=()
# A compiler cache makes rebuilds of unchanged units free; a fresh machine gains nothing and loses nothing.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${KINU_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${KINU_JOBS:-$(nproc)}" "${targets[@]}"
