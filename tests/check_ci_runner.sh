#!/usr/bin/env bash
# How .ci/run runs its steps (.ci/runner.sh), shown with steps of its own:
# a step that fails ends alone, named by what failed, and the run goes on;
# a step that needs a failed one is not run, nor one that needs that; one
# step can run beside the others; the summary gives every step's outcome
# and what ended each failure; and the run fails if any step did. Also what
# is read of CTest's output: the tests it lists as failed, and their output.
#
#   check_ci_runner.sh SOURCE
set -euo pipefail

export LC_ALL=C
# The runner has a fail of its own, for the steps.
wrong() {
  echo "FAIL (ci_runner): $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=../.ci/runner.sh
source "$1/.ci/runner.sh"

# shellcheck disable=SC2034  # read by the runner
declare -A needs=([after_bad]="bad" [after_after_bad]="after_bad" [after_good]="good")
step_good() { echo "good's output"; }
step_bad() {
  echo "bad's own line"
  grep -q 'not there' /dev/null
  echo "bad went on"
}
step_refused() { fail "the reason it gives"; }
step_after_bad() { echo "after_bad ran"; }
step_after_after_bad() { echo "after_after_bad ran"; }
step_after_good() { echo "after_good ran"; }
# Each of these waits for the other to have started: run one after the
# other, the first would wait in vain.
awaits() {
  local tries
  for ((tries = 0; tries < 300; tries++)); do
    [[ ! -e $scratch/$1 ]] || return 0
    sleep 0.1
  done
  fail "$1 did not come"
}
step_foreground() {
  touch "$scratch/foreground started"
  awaits "beside started"
}
step_beside() {
  touch "$scratch/beside started"
  awaits "foreground started"
  echo "beside's output"
}

summary_of() {
  sed -n '/^=== summary: /,$p' <<<"$1"
}

# Runs the steps as .ci/run does, outside any condition (where set -e would
# hold in no step), with their output in $output and the status in $status.
run() {
  set +e
  output=$(run_steps "$@" 2>&1)
  status=$?
  set -e
}

# A run with failures: every step is tried, but those after a failed one
# they need; and the run fails.
run good bad refused after_bad after_after_bad after_good
((status != 0)) || wrong "a run in which steps failed passed: $output"
[[ $output == *"after_good ran"* && $output != *"after_bad ran"* && $output != *"bad went on"* ]] ||
  wrong "the steps that ran are not those that should have: $output"
summary=$(summary_of "$output")
expected_lines=(
  '^good +[0-9]+ s  passed$'
  '^bad +[0-9]+ s  failed$'
  '^    "grep -q '"'not there'"' /dev/null" ended with status 1$'
  "^    \| bad's own line$"
  '^refused +[0-9]+ s  failed$'
  '^    the reason it gives$'
  '^after_bad +0 s  not run$'
  '^    needs bad, which failed$'
  '^after_after_bad +0 s  not run$'
  '^    needs after_bad, which was not run$'
  '^after_good +[0-9]+ s  passed$'
)
for line in "${expected_lines[@]}"; do
  grep -Eq -- "$line" <<<"$summary" || wrong "the summary has no line [$line]: $summary"
done
[[ $(grep -c ' s  ' <<<"$summary") == 6 ]] || wrong "the summary is not one line a step: $summary"
[[ $output == *"FAILED: 2 of 6 steps"* ]] || wrong "the run does not say how many steps failed: $output"
[[ $output == *'FAILED, step bad: "grep -q '"'not there'"' /dev/null" ended with status 1'* ]] ||
  wrong "the failed command is not named as the step ends: $output"

# A step beside the others: it runs while they do, and its output comes
# once it ends.
rm -rf "$scratch/steps"
run --beside beside good foreground beside
((status == 0)) || wrong "a run whose steps all passed failed: $output"
summary=$(summary_of "$output")
[[ $(grep -c ' s  passed$' <<<"$summary") == 3 ]] || wrong "not every step passed: $summary"
[[ $output == *"=== beside, which ran beside the others"$'\n'"beside's output"* ]] ||
  wrong "the output of the step beside is not shown once it ends: $output"
[[ $summary =~ summary:\ [0-9]+\ s\ in\ all\;\ the\ steps\ took\ [0-9]+\ s ]] ||
  wrong "the summary gives no wall time and sum: $summary"

# What CTest prints of a failure: a disabled test is not a failed one.
cat >"$scratch/ctest.log" <<'EOF'
      Start 12: Println.FormsTheWholeLineInOneWrite
12/70 Test #12: Println.FormsTheWholeLineInOneWrite ......***Failed    0.01 sec
/src/tests/println_test.cpp:86: Failure
Expected equality of these values:
      Start 13: Println.GivesBackWhatTheStreamGave
13/70 Test #13: Println.GivesBackWhatTheStreamGave .......   Passed    0.01 sec
16/70 Test #16: Watchdog.RunsPastItsBound ................***Not Run (Disabled)   0.00 sec
36/70 Test #36: unit_tests.shuffled ......................***Timeout 300.00 sec
still running

97% tests passed, 2 tests failed out of 69

The following tests did not run:
	 16 - Watchdog.RunsPastItsBound (Disabled)

The following tests FAILED:
	 12 - Println.FormsTheWholeLineInOneWrite (Failed)
	 36 - unit_tests.shuffled (Timeout)
Errors while running CTest
EOF
[[ $(failed_tests "$scratch/ctest.log") == $'Println.FormsTheWholeLineInOneWrite (Failed)\nunit_tests.shuffled (Timeout)' ]] ||
  wrong "the failed tests read from CTest's output: $(failed_tests "$scratch/ctest.log")"
shown=$(failed_test_output "$scratch/ctest.log")
[[ $shown == *"println_test.cpp:86: Failure"*"still running" && $shown != *Passed* &&
  $shown != *Disabled* ]] || wrong "the failed tests' output read from CTest's output: $shown"
