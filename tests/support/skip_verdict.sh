#!/usr/bin/env bash
# Runs a test program and tells CTest "skipped" only for a program that passed:
# skip_verdict.sh PROGRAM [ARGS...]
#
# CTest reports a test Skipped whenever its output matches the test's skip expression,
# whatever the exit code: a Qt Test program that skipped one function and failed another,
# or a GoogleTest case that skipped and then failed the leak check at exit, would read as
# skipped and the run as green. So the tests' skip expression (VS_SKIP_VERDICT_REGEX)
# matches only the line this script prints, and it prints it only when the program exited
# 0 having skipped something for what this machine lacks:
# - Qt Test: a function skipped with QSKIP("needs ..."); other skips (a function that
#   belongs to another run of the same program) are part of a pass;
# - GoogleTest: any skipped case.
# The program's exit status is passed on as it is.
#
# CMake's GoogleTest module gives every case the expression for GoogleTest's own skip tag,
# "[  SKIPPED ]", and CTest only adds to a test's skip expressions, never replaces one. So
# that tag passes on in lower case, "[  skipped ]", and this script's line alone decides.
set -uo pipefail
qt_skip='SKIP +: [A-Za-z0-9_:]+\([^)]*\) needs '

# The output passes through line by line as it comes; awk exits 0 when a line shows a skip.
"$@" | VS_QT_SKIP=$qt_skip awk '
    $0 ~ ENVIRON["VS_QT_SKIP"] { skipped = 1 }
    sub(/^\[  SKIPPED \]/, "[  skipped ]") { skipped = 1 }
    { print; fflush() }
    END { exit !skipped }'
status=("${PIPESTATUS[@]}")
if [[ ${status[0]} == 0 && ${status[1]} == 0 ]]; then
    echo "skip_verdict: passed, skipping what this machine lacks"
fi
exit "${status[0]}"
