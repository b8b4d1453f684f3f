#!/usr/bin/env bash
# Runs this folder's fixtures through CTest once per way of ending, and checks the verdict
# CTest reports for each: skip_verdict_selftest.sh CTEST FOLDER_OF_THE_BUILD_TREE
set -uo pipefail
ctest=$1 dir=$2
fixtures=(gui.verdict_fixture VerdictFixture.SkipsWhenTold)
# mode, then the verdict each fixture must get
cases=(
    "skip_and_pass Skipped"
    "skip_and_fail Failed"
)
failed=0
for case in "${cases[@]}"; do
    read -r mode verdict <<< "$case"
    out=$(VS_VERDICT_FIXTURE=$mode "$ctest" --test-dir "$dir" -R '^(gui\.verdict_fixture|VerdictFixture\.)' 2>&1)
    for fixture in "${fixtures[@]}"; do
        line=$(grep -E "Test +#[0-9]+: ${fixture//./\\.} " <<< "$out")
        if [[ $line =~ (Passed|Skipped|Failed) ]] && [[ ${BASH_REMATCH[1]} == "$verdict" ]]; then
            echo "ok: $fixture, $mode: $verdict"
        else
            echo "FAIL: $fixture, $mode: expected $verdict, CTest said: ${line:-nothing}"
            failed=1
        fi
    done
    if (( failed )); then echo "$out"; fi
done
exit $failed
