#!/usr/bin/env bash
# What `bash .ci/run STEP` runs: each step alone pulls in every step whose
# build trees its checks read, in the order of the run (`--list` prints
# it, running nothing); and a name that is no step, or two steps in one
# argument, stops it at once, naming the steps there are. Every case is
# asked with --list, so that a fault in the names' check lists instead of
# starting a run.
#
# And the package steps install, under the name Debian gives each
# (python3-MODULE), every module the package checks import besides
# Python's own: one that only another package happens to bring in would be
# missing on a fresh machine.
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
  "reprotest: run windows arm64 packages reprotest"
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

need python3 comm
standard=$(python3 -c 'import sys; print("\n".join(sorted(sys.stdlib_module_names)))')
imported=$(sed -n -E 's/^(import|from) ([A-Za-z_][A-Za-z0-9_]*).*/\2/p' "$1"/tests/package/*.py |
  LC_ALL=C sort -u)
others=$(LC_ALL=C comm -23 <(echo "$imported") <(echo "$standard"))
[[ $others == *debian* ]] || fail "the package checks import no module of Debian's: [$others]"
for step in packages source-archive; do
  installed=$(bash "$run" --packages "$step") || fail "--packages $step failed"
  for module in $others; do
    grep -q -x "python3-$module" <<<"$installed" ||
      fail "the step $step does not install python3-$module, which the package checks import"
  done
done
