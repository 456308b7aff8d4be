# shellcheck shell=bash
# shellcheck disable=SC2154  # $scratch and needs are the sourcing script's
# How .ci/run runs its steps; it sources this. Each step, the function
# step_NAME, runs in a subshell of its own under set -e, so a command that
# fails, or a call of fail, ends that step and no other. The run goes on with
# the steps after it, except those that need its build trees (the array
# needs), which are not run; and it ends with a summary, a line a step: its
# name, its seconds, and passed, failed or not run, with what ended each
# failed step beneath. One step may run beside the others from the start
# (run_steps --beside), its output kept in a log of its own and shown once
# it ends.
#
# Needs from the sourcing script: the array needs, and $scratch, a folder of
# its own that it removes at the end.

step_dir=
current_step="setting up"
beside_pid=

# Ends the running step, saying why, here and in the summary.
fail() {
  note_failure "$*"
  echo "FAILED, step $current_step: $*" >&2
  exit 1
}

# Keeps what ended the running step, if nothing has yet: the first failure
# is the one to name (a command inside $(...) fails before the assignment
# that holds it does).
note_failure() {
  local file=$step_dir/$current_step.failure
  [[ -z $step_dir || -e $file ]] || printf '%s\n' "$1" >"$file"
}

# Lines that show what failed, under its line in the summary (a failing
# test's own output, say); without them, the summary shows the end of the
# step's output.
note_failure_lines() {
  [[ -z $step_dir ]] || printf '%s\n' "$@" >"$step_dir/$current_step.lines"
}

# The ERR trap of a step: names the command that failed, as set -e ends
# the step.
command_failed() {
  local file=$step_dir/$current_step.failure
  [[ ! -e $file ]] || return 0
  note_failure "\"$1\" ended with status $2"
  echo "FAILED, step $current_step: \"$1\" ended with status $2" >&2
}

# The tests that CTest's output in the file lists under "The following tests
# FAILED", each as CTest names it ("unit_tests.shuffled (Failed)"), one a
# line.
failed_tests() {
  sed -n '/^The following tests FAILED:$/,/^[^[:space:]]/s/^[[:space:]]*[0-9][0-9]* - \(.*\)$/\1/p' "$1"
}

# What CTest showed of each failed test in the file: its line and the output
# after it, up to the next test's line, at most 20 lines a test.
failed_test_output() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^ +Start +[0-9]+: / ||
      /^[0-9]+% tests passed/ { shown = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)/ { shown = 20 }
    shown > 0 { print; shown-- }' "$1"
}

# Runs the step in a subshell, its output on ours (or, with --beside, in its
# log alone) and in $step_dir/STEP.log, and keeps its seconds and outcome.
run_step() {
  local step=$1 shown=${2:-} began=$SECONDS status
  current_step=$step
  set +e
  (
    set -Eeuo pipefail
    trap 'command_failed "$BASH_COMMAND" $?' ERR
    "step_$step"
  ) 2>&1 | if [[ $shown == --beside ]]; then
    cat >"$step_dir/$step.log"
  else
    tee "$step_dir/$step.log"
  fi
  status=${PIPESTATUS[0]}
  set -e
  echo $((SECONDS - began)) >"$step_dir/$step.seconds"
  if ((status == 0)); then
    echo passed >"$step_dir/$step.outcome"
  else
    [[ -e $step_dir/$step.failure ]] || echo "ended with status $status" >"$step_dir/$step.failure"
    echo failed >"$step_dir/$step.outcome"
  fi
}

# The outcome of a step that has ended or been passed over; nothing for one
# still to come.
outcome_of() {
  [[ ! -e $step_dir/$1.outcome ]] || cat "$step_dir/$1.outcome"
}

# Runs the steps, in the order given, each after the steps it needs; with
# --beside STEP first, that step (one of them) starts before the rest and
# runs beside them. Prints the summary, and fails if any step failed.
run_steps() {
  local beside='' step needed why began=$SECONDS
  if [[ ${1:-} == --beside ]]; then
    beside=$2
    shift 2
  fi
  step_dir=$scratch/steps
  mkdir -p "$step_dir"
  trap - ERR
  if [[ -n $beside ]]; then
    printf '\n=== %s (beside the others, its output shown when it ends)\n' "$beside"
    run_step "$beside" --beside &
    beside_pid=$!
  fi
  for step in "$@"; do
    [[ $step != "$beside" ]] || continue
    for needed in ${needs[$step]:-}; do
      why=$(outcome_of "$needed")
      if [[ $why != passed ]]; then
        why="needs $needed, which ${why/#not run/was not run}"
        echo "not run" >"$step_dir/$step.outcome"
        echo "$why" >"$step_dir/$step.failure"
        echo 0 >"$step_dir/$step.seconds"
        printf '\n=== %s: not run; it %s\n' "$step" "$why"
        continue 2
      fi
    done
    printf '\n=== %s (at %d s)\n' "$step" $((SECONDS - began))
    run_step "$step"
  done
  if [[ -n $beside ]]; then
    wait "$beside_pid" || true
    beside_pid=
    printf '\n=== %s, which ran beside the others\n' "$beside"
    cat "$step_dir/$beside.log"
  fi
  summarise $((SECONDS - began)) "$@"
}

# The summary of the steps, after the run's wall time in seconds; fails if
# any step failed.
summarise() {
  local wall=$1 step outcome sum=0 failed=0 lines
  shift
  for step in "$@"; do
    sum=$((sum + $(<"$step_dir/$step.seconds")))
  done
  printf '\n=== summary: %d s in all; the steps took %d s between them\n' "$wall" "$sum"
  for step in "$@"; do
    outcome=$(outcome_of "$step")
    printf '%-16s %5d s  %s\n' "$step" "$(<"$step_dir/$step.seconds")" "$outcome"
    [[ $outcome != passed ]] || continue
    [[ $outcome != failed ]] || failed=$((failed + 1))
    sed 's/^/    /' "$step_dir/$step.failure"
    [[ $outcome == failed ]] || continue
    if [[ -e $step_dir/$step.lines ]]; then
      lines=$(<"$step_dir/$step.lines")
    else
      lines=$(grep -v '^FAILED, step ' "$step_dir/$step.log" | tail -n 12 || true)
    fi
    [[ -z $lines ]] || printf '    | %s\n' "${lines//$'\n'/$'\n'    | }"
  done
  ((failed == 0)) || {
    echo "FAILED: $failed of $# steps" >&2
    return 1
  }
}
