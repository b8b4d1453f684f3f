#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds, and runs every test:
# each fuzz target for a bounded time, the unit and integration suite, and the tests
# labelled "sanitizer" (their real check is a sanitizer's report) under ASan+UBSan and
# under TSan, each build holding only those programs and what they link.
# Tests that need network namespaces (CTest label netns) need root, as CI has; run as
# another user they are reported as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "test.sh: not root: every test labelled netns (network namespaces) will be reported as skipped" >&2
fi
bash scripts/install-deps.sh

jobs=$(nproc)
# Line tables only (-g1): backtraces and sanitizer reports still name functions, files
# and lines, and the compiler writes and the linker reads a fraction of full -g.
configure() {
  local dir=$1 opt=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$opt" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$opt" "$@" >/dev/null
}

configure build-fuzz "-O2 -g1 -DNDEBUG" -DVS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target fuzzers
(cd build-fuzz && ctest -j "$jobs" --output-on-failure)

configure build "-O2 -g1 -DNDEBUG"
cmake --build build -j "$jobs"
if [[ $(id -u) -ne 0 ]]; then
  echo "test.sh: not root: $(cd build && ctest -N -L netns | sed -n 's/^Total Tests: //p') tests labelled netns will be skipped" >&2
fi
(cd build && ctest -j "$jobs" --output-on-failure --timeout 300)

# A report fails the test: UBSan aborts (-fno-sanitize-recover), ASan and its leak check
# and TSan exit non-zero. Unoptimised: instrumented code compiles in less than half the
# time of -O1, and the checks see every access all the same. Clang compiles instrumented
# code in half the time GCC takes.
for sanitizer in VS_SANITIZE VS_TSAN; do
  dir=build-$([[ $sanitizer == VS_TSAN ]] && echo tsan || echo asan)
  configure "$dir" "-O0 -g1 -DNDEBUG" -D$sanitizer=ON -DVS_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build "$dir" -j "$jobs" --target sanitizer_tests
  (cd "$dir" && ctest -j "$jobs" -L sanitizer --output-on-failure --timeout 600)
done
