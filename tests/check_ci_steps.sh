#!/usr/bin/env bash
# What `bash .ci/run STEP` runs: each step alone pulls in every step whose
# build trees its checks read, in the order of the run (`--list` prints
# it, running nothing); and a name that is no step, or two steps in one
# argument, stops it at once, naming the steps there are. Every case is
# asked with --list, so that a fault in the names' check lists instead of
# starting a run.
#
#   check_ci_steps.sh SOURCE
set -euo pipefail

check_name=ci_steps
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
run=$1/.ci/run

# STEP: what `bash .ci/run --list STEP` must print, in that order.
table=(
  "formatting: formatting"
  "tests: tests"
  "release-cases: run release-cases"
  "memcheck: tests memcheck"
  "static-analysis: tests windows static-analysis"
  "install: run install"
  "packages: run windows arm64 packages"
  "source-archive: run windows arm64 packages source-archive"
  "reprotest: reprotest"
  "debian13: debian13"
)
for row in "${table[@]}"; do
  step=${row%%:*} expected=${row#*: }
  listed=$(bash "$run" --list "$step" | tr '\n' ' ') || fail "--list $step failed"
  [[ $listed == "$expected " ]] || fail "$step pulls in [$listed], not [$expected]"
done
all=$(bash "$run" --list | tr '\n' ' ')
[[ $(wc -w <<<"$all") -gt 10 && $all == "formatting "*" debian13 " ]] ||
  fail "with no step named, the run is not every step: [$all]"

for wrong in test "tests libcxx" "" "tests]"; do
  if output=$(bash "$run" --list tests "$wrong" 2>&1); then
    fail "the step name [$wrong] was taken: $output"
  fi
  [[ $output == *"there is no step \"$wrong\"; the steps: ${all% }" ]] ||
    fail "the step name [$wrong] was refused without naming the steps: $output"
done
