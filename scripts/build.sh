#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR [cmake options...] [-- targets...]
# Without targets it builds everything (the program, tests and benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
options=()
while [[ $# -gt 0 && $1 != -- ]]; do options+=("$1"); shift; done
targets=()
if [[ $# -gt 0 ]]; then shift; targets=(--target "$@"); fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
