#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds, and runs every test:
# the unit and integration suite, then each fuzz target for a bounded time.
# Tests that need network namespaces (CTest label netns) need root, as CI has; run as
# another user they are reported as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "test.sh: not root: every test labelled netns (network namespaces) will be reported as skipped" >&2
fi
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-fuzz -G Ninja -DVS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
(cd build-fuzz && ctest -j "$jobs" --output-on-failure)

bash scripts/build.sh build
cd build
if [[ $(id -u) -ne 0 ]]; then
  echo "test.sh: not root: $(ctest -N -L netns | sed -n 's/^Total Tests: //p') tests labelled netns will be skipped" >&2
fi
ctest -j "$jobs" --output-on-failure --timeout 300
