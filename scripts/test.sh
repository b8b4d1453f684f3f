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
# Most tests wait on their peers, under a sanitizer too: two per core keep the cores busy
# (and the suites must pass beside another full run anyway). Fuzzing computes: one per core.
test_jobs=$((2 * jobs))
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
# A report fails the test: UBSan aborts (-fno-sanitize-recover), ASan and its leak check
# and TSan exit non-zero. Unoptimised: instrumented code compiles in less than half the
# time of -O1, and the checks see every access all the same. Clang compiles instrumented
# code in half the time GCC takes.
sanitizer_trees=(build-asan:VS_SANITIZE build-tsan:VS_TSAN)
build_sanitizer_trees() {
  local tree dir
  for tree in "${sanitizer_trees[@]}"; do
    dir=${tree%%:*}
    configure "$dir" "-O0 -g1 -DNDEBUG" "-D${tree#*:}=ON" -DVS_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$dir" -j "$jobs" --target sanitizer_tests
    echo "$dir" >&3
  done
}

# The sanitizer trees build while the suite runs, at a lower priority: the suite's tests
# leave cores idle. Job control gives the builds a process group of their own, so the
# priority reaches every compiler and a failed suite stops them all. Each built tree is
# named on a pipe, so its tests run while the next tree builds.
built_pipe=build/sanitizer-trees.fifo
rm -f "$built_pipe"
mkfifo "$built_pipe"
set -m
build_sanitizer_trees > build/sanitizer-trees.log 2>&1 3> "$built_pipe" &
builds=$!
set +m
exec {built}< "$built_pipe"
renice -n 10 -g "$builds" > /dev/null
trap 'kill -- -"$builds" 2>/dev/null || true' EXIT
(cd build && ctest -j "$test_jobs" --output-on-failure --timeout 300)
for tree in "${sanitizer_trees[@]}"; do
  if ! read -r -u "$built" ready; then
    cat build/sanitizer-trees.log
    exit 1
  fi
  (cd "$ready" && ctest -j "$test_jobs" -L sanitizer --output-on-failure --timeout 600)
done
wait "$builds"
trap - EXIT
