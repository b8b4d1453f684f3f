#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds, and runs every test:
# the unit and integration suite, then each fuzz target for a bounded time.
# Tests that need network namespaces need root (CI runs as root); others skip them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-fuzz -G Ninja -DVS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
(cd build-fuzz && ctest -j "$jobs" --output-on-failure)

bash scripts/build.sh build
cd build
ctest -j "$jobs" --output-on-failure --timeout 300
