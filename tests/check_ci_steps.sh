#!/usr/bin/env bash
# What `bash .ci/run STEP` runs: each step alone pulls in every step whose
# build trees its checks read (`--list` prints them, running nothing), and
# each has a time limit; and a name that is no step, or two steps in one
# argument, stops it at once, naming the steps there are. Every case is
# asked with --list, so that a fault in the names' check lists instead of
# starting a run.
#
# What the run makes of its steps' outcomes, with .ci/ as it is but for
# steps that only pass, fail or are skipped as each case says (and a
# dpkg-query that finds every package installed): it passes when every step
# passes or is skipped, saying why; it fails when one fails, naming it, and
# does not run the steps that need it; and with CI=true a skipped step fails
# it. The one step that needs root is skipped, saying so, when run by
# another user.
#
# And the package steps install, under the name Debian gives each
# (python3-MODULE), every module the package checks import besides
# Python's own: one that only another package happens to bring in would be
# missing on a fresh machine.
#
#   check_ci_steps.sh SOURCE WORK
set -euo pipefail

check_name=ci_steps
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
work=$2
rm -rf "$work"
# A tree of .ci/ alone, where the run configures build/ci; a dpkg-query
# that finds every package installed, so that nothing is installed.
tree=$work/tree
run=$tree/.ci/run
mkdir -p "$tree/.ci" "$work/bin"
cp "$1/.ci/run" "$1/.ci/CMakeLists.txt" "$1/.ci/steps.sh" "$tree/.ci/"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"
export PATH=$work/bin:$PATH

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

need python3 comm
# A limit for every step, which CTest enforces.
bash "$run" --list >/dev/null
limits=$(ctest --test-dir "$tree/build/ci" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    limit = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
    print(test["name"], limit[0] if limit else "none")')
[[ $(wc -l <<<"$limits") -eq $(wc -w <<<"$all") ]] || fail "CTest lists other steps than --list: $limits"
if grep -v -E ' [1-9][0-9]*(\.0*)?$' <<<"$limits"; then
  fail "these steps have no time limit"
fi

for wrong in test "tests libcxx" "" "tests]"; do
  if output=$(bash "$run" --list tests "$wrong" 2>&1); then
    fail "the step name [$wrong] was taken: $output"
  fi
  [[ $output == *"there is no step \"$wrong\"; the steps: $(xargs -n 1 <<<"$all" | LC_ALL=C sort | xargs)" ]] ||
    fail "the step name [$wrong] was refused without naming the steps: $output"
done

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

# The outcomes, with stand-in steps.
cat >"$tree/.ci/steps.sh" <<'STEPS'
cd "$(dirname "$0")/.."
echo "the step $1 ran"
if [[ " $FAILING " == *" $1 "* ]]; then
  echo "FAILED, step $1: it was made to fail"
  exit 1
elif [[ " $SKIPPING " == *" $1 "* ]]; then
  mkdir -p build/ci/skipped
  echo "it cannot run here" >"build/ci/skipped/$1"
  exit 77
fi
STEPS
# OUTCOME (passes or fails), FAILING, SKIPPING, CI, then the steps asked for.
outcome_table=(
  "passes||||formatting tests"
  "passes|||true|formatting tests"
  "fails|tests|||formatting memcheck"
  "passes||debian13||formatting debian13"
  "fails||debian13|true|formatting debian13"
)
for row in "${outcome_table[@]}"; do
  IFS='|' read -r expected failing skipping ci asked <<<"$row"
  read -ra asked <<<"$asked"
  status=0
  output=$(FAILING="$failing" SKIPPING="$skipping" CI="$ci" bash "$run" "${asked[@]}" 2>&1) ||
    status=$?
  case=" [$row]"
  if [[ $expected == passes ]]; then
    ((status == 0)) || fail "the run ended with status $status$case: $output"
  else
    ((status != 0)) || fail "the run passed$case: $output"
  fi
  python3 - "$tree/build/ci/junit.xml" <<'JUNIT' || fail "the JUnit report does not show formatting run$case"
import sys
import xml.etree.ElementTree as tree
cases = {case.get("name"): case for case in tree.parse(sys.argv[1]).getroot().iter("testcase")}
formatting = cases["formatting"]
sys.exit(formatting.get("status") != "run" or formatting.find("skipped") is not None or
         "the step formatting ran" not in (formatting.findtext("system-out") or ""))
JUNIT
  if [[ -n $failing ]]; then
    if ! grep -E -q "^[[:space:]]+[0-9]+ - $failing \(Failed\)$" <<<"$output" ||
      [[ $output != *"FAILED, step $failing: it was made to fail"* ]]; then
      fail "the run does not name $failing as failed, with its output$case: $output"
    fi
    grep -E -q "^[[:space:]]+[0-9]+ - memcheck \(Not Run\)$" <<<"$output" ||
      fail "memcheck, which needs the tests' tree, was not left out$case: $output"
  fi
  if [[ -n $skipping && -z $ci ]]; then
    [[ $output == *"$skipping could not run on this machine: it cannot run here"* ]] ||
      fail "the run does not say why $skipping was skipped$case: $output"
  fi
done

# The real step that needs root, run by another user (nobody, when this is
# root).
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/.ci"
cp "$1/.ci/steps.sh" "$copy/.ci/"
as_other=()
if ((EUID == 0)); then
  chown -R 65534:65534 "$copy"
  as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
status=0
output=$("${as_other[@]}" bash "$copy/.ci/steps.sh" debian13 2>&1) || status=$?
if ((status != 77)) || [[ $output != *"SKIPPED, step debian13: only root can"* ||
  $(<"$copy/build/ci/skipped/debian13") != "only root can"* ]]; then
  fail "debian13, run by another user than root, ended with status $status: $output"
fi
