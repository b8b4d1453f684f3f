#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing, builds, and runs every test:
# each fuzz target for a bounded time, the unit and integration suite, and the tests
# labelled "sanitizer" (their real check is a sanitizer's report) under ASan+UBSan and
# under TSan, each build holding only those programs and what they link.
# Every stage runs even after another has failed; the run fails if any stage failed, and
# its last lines give each stage's result.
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

# One line per stage, printed again at the end; the sums make the closing line.
stage_lines=()
passed_sum=0
failed_sum=0
any_failed=0
# run_stage NAME COMMAND...: runs the command with errexit in a background process of its
# own (in an `if` condition or an `||` list bash would run it with errexit off) and notes
# its result, with the counts of the last CTest summary in the stage's output.
run_stage() {
  local name=$1 log status=0 counts passed=0 failed=0
  shift
  log=$(mktemp)
  ( ( set -euo pipefail; "$@" ) 2>&1 | tee "$log" ) &
  wait $! || status=$?
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
  rm -f "$log"
  if [[ -n $counts ]]; then
    failed=${counts% *}
    passed=$((${counts#* } - failed))
  fi
  passed_sum=$((passed_sum + passed))
  failed_sum=$((failed_sum + failed))
  if ((status == 0)); then
    stage_lines+=("$name: passed${counts:+ ($passed tests)}")
  elif [[ -n $counts ]]; then
    any_failed=1
    stage_lines+=("$name: FAILED ($failed of $((passed + failed)) tests failed)")
  else
    any_failed=1
    stage_lines+=("$name: FAILED (exit $status, no test summary)")
  fi
  echo "test.sh: ${stage_lines[-1]}"
}

fuzz_stage() {
  configure build-fuzz "-O2 -g1 -DNDEBUG" -DVS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  cd build-fuzz
  ctest -j "$jobs" --output-on-failure
}
run_stage fuzz fuzz_stage

# A report fails the test: UBSan aborts (-fno-sanitize-recover), ASan and its leak check
# and TSan exit non-zero. Unoptimised: instrumented code compiles in less than half the
# time of -O1, and the checks see every access all the same. Clang compiles instrumented
# code in half the time GCC takes.
sanitizer_trees=(build-asan:VS_SANITIZE build-tsan:VS_TSAN)
# Names each tree on fd 3 once built, or "-" when its build failed, so that every tree's
# stage reports either way.
build_sanitizer_trees() {
  local tree dir
  for tree in "${sanitizer_trees[@]}"; do
    dir=${tree%%:*}
    if configure "$dir" "-O0 -g1 -DNDEBUG" "-D${tree#*:}=ON" -DVS_BENCH=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
      cmake --build "$dir" -j "$jobs" --target sanitizer_tests; then
      echo "$dir" >&3
    else
      echo "-" >&3
    fi
  done
}

normal_build() {
  configure build "-O2 -g1 -DNDEBUG"
  cmake --build build -j "$jobs"
}
run_stage build normal_build

# The sanitizer trees build while the suite runs, at a lower priority: the suite's tests
# leave cores idle. Job control gives the builds a process group of their own, so the
# priority reaches every compiler. Each built tree is named on a pipe, so its tests run
# while the next tree builds.
mkdir -p build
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

normal_suite() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "test.sh: not root: $(cd build && ctest -N -L netns | sed -n 's/^Total Tests: //p') tests labelled netns will be skipped" >&2
  fi
  cd build
  ctest -j "$test_jobs" --output-on-failure --timeout 300
}
run_stage normal normal_suite

sanitizer_stage() {
  local dir=$1
  if [[ $dir == - ]]; then
    cat build/sanitizer-trees.log
    return 1
  fi
  cd "$dir"
  ctest -j "$test_jobs" -L sanitizer --output-on-failure --timeout 600
}
for tree in "${sanitizer_trees[@]}"; do
  ready=-
  read -r -u "$built" ready || true
  run_stage "${tree%%:*}" sanitizer_stage "$ready"
done
wait "$builds" || true
trap - EXIT

echo
echo "test.sh: stages:"
printf '  %s\n' "${stage_lines[@]}"
echo "tests: $passed_sum passed, $failed_sum failed"
exit "$any_failed"
