#!/usr/bin/env bash
# What `bash .ci/run` decides itself, with .ci/ as it is:
# - the steps each asked-for step pulls in (those whose build trees it
#   reads, and for a step in the Debian 13 root the root's set-up and
#   clean-up), asked with --list, so that a fault lists instead of running;
# - a time limit for every step, which CTest enforces;
# - a name that is no step, or two steps in one argument, stops it, naming
#   the steps there are; a package is missing unless dpkg says it is
#   installed for this machine's architecture (or for all), whatever it
#   says of others; and the package steps install, under the name Debian gives
#   each (python3-MODULE), every module the package checks import besides
#   Python's own, which only another package may happen to bring in;
# - what the run makes of its steps' outcomes, with steps.sh's step
#   functions replaced by ones that pass, fail, skip, exit 77, print a CMake
#   warning or write a report as each case says (and a dpkg-query that finds
#   every package installed): it passes when every step passes or is
#   skipped, saying why, and shows the reports; it fails when one fails, and
#   does not run the steps that need it; a command's status 77 or a CMake
#   warning fails a step; and with CI=true a skipped step fails the run;
# - and the Debian 13 root's set-up, run by a user with no subordinate ids,
#   is skipped, saying why.
#
#   check_ci_steps.sh SOURCE WORK
set -euo pipefail

check_name=ci_steps
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need python3 comm
work=$2
rm -rf "$work"
# A tree of .ci/ alone, where the run configures build/ci; a dpkg-query
# that finds every package installed for all architectures (or, with
# DPKG_SAYS, as that says, a line an architecture), so that nothing is
# installed.
tree=$work/tree
run=$tree/.ci/run
mkdir -p "$tree/.ci" "$work/bin"
cp "$1/.ci/run" "$1/.ci/CMakeLists.txt" "$1/.ci/steps.sh" "$tree/.ci/"
# shellcheck disable=SC2016  # the stand-in's own expansion
printf '#!/bin/sh\nprintf "%%s\\n" "${DPKG_SAYS:-installed all}"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"
export PATH=$work/bin:$PATH

# STEP: what `bash .ci/run --list STEP` must print, in that order.
table=(
  "tests: tests"
  "release-cases: run release-cases"
  "packages: packages"
  "packaged-programs: run windows arm64 packages packaged-programs"
  "source-archive: packages source-archive"
  "reprotest: packages reprotest"
  "debian13.tests: debian13.tests debian13.root debian13.cleanup"
  "debian13.packaged-programs: debian13.run debian13.windows debian13.arm64 debian13.packages debian13.packaged-programs debian13.root debian13.cleanup"
)
for row in "${table[@]}"; do
  step=${row%%:*} expected=${row#*: }
  listed=$(bash "$run" --list "$step" | xargs) || fail "--list $step failed"
  [[ $listed == "$expected" ]] || fail "$step pulls in [$listed], not [$expected]"
done
all=$(bash "$run" --list | xargs)
[[ $(wc -w <<<"$all") -gt 10 && $all == "tests "*" debian13.cleanup" ]] ||
  fail "with no step named, the run is not every step: [$all]"

# A limit for every step, and a step in the root for each in the root.
limits=$(ctest --test-dir "$tree/build/ci" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    limit = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
    print(test["name"], limit[0] if limit else "none")')
[[ $(wc -l <<<"$limits") -eq $(wc -w <<<"$all") ]] || fail "CTest lists other steps than --list: $limits"
if awk '!($2 > 0)' <<<"$limits" | grep .; then
  fail "these steps have no time limit"
fi

for wrong in test "tests libcxx" "" "tests]"; do
  if output=$(bash "$run" --list tests "$wrong" 2>&1); then
    fail "the step name [$wrong] was taken: $output"
  fi
  [[ $output == *"there is no step \"$wrong\""* ]] || fail "the step name [$wrong] was refused: $output"
done
[[ $output != *"; the steps: "* ]] || fail "a name of no step's shape was looked up: $output"
output=$(bash "$run" --list test 2>&1) || true
[[ $output == *"; the steps: $(xargs -n 1 <<<"$all" | LC_ALL=C sort | xargs)" ]] ||
  fail "the step name [test] was refused without naming the steps: $output"
# What dpkg-query says of each package, and whether the run must take the
# packages for installed: of none, of another architecture only, or of
# this machine's and another.
native=$(dpkg --print-architecture)
other=$([[ $native == arm64 ]] && echo amd64 || echo arm64)
dpkg_table=(
  "missing|not-installed all"
  "missing|installed $other"
  "installed|installed $other"$'\n'"installed $native"
)
for row in "${dpkg_table[@]}"; do
  expected=${row%%|*}
  if output=$(DPKG_SAYS=${row#*|} bash "$run" --list tests 2>&1); then
    [[ $expected == installed ]] || fail "packages dpkg lists as [${row#*|}] were taken as installed"
  elif [[ $expected == installed ]]; then
    fail "packages dpkg lists as [${row#*|}] were taken as missing: $output"
  else
    [[ $output == *"install them first: cmake ninja-build python3" ]] ||
      fail "the run did not name the packages it lacks: $output"
  fi
done

standard=$(python3 -c 'import sys; print("\n".join(sorted(sys.stdlib_module_names)))')
imported=$(sed -n -E 's/^(import|from) ([A-Za-z_][A-Za-z0-9_]*).*/\2/p' "$1"/tests/package/*.py |
  LC_ALL=C sort -u)
others=$(LC_ALL=C comm -23 <(echo "$imported") <(echo "$standard"))
[[ $others == *debian* ]] || fail "the package checks import no module of Debian's: [$others]"
for step in packages source-archive debian13.root; do
  installed=$(bash "$run" --packages "$step") || fail "--packages $step failed"
  # The root's are those of its steps, which it installs itself.
  [[ $step != debian13.root ]] ||
    installed=$(ctest --test-dir "$tree/build/ci" --show-only=json-v1 -R '^debian13\.root$' |
      python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    for p in test["properties"]:
        if p["name"] == "ENVIRONMENT":
            for setting in p["value"]:
                name, _, value = setting.partition("=")
                if name == "FIFTEEN_DEBIAN13_PACKAGES":
                    print(*value.split(), sep="\n")')
  for module in $others; do
    grep -q -x "python3-$module" <<<"$installed" ||
      fail "the step $step does not install python3-$module, which the package checks import"
  done
done

# The outcomes, with stand-in steps in the real steps.sh, whose last line
# runs the step.
# shellcheck disable=SC2016  # the line as it stands there
last='"step_$step" "${@:2}"'
[[ $(tail -n 1 "$tree/.ci/steps.sh") == "$last" ]] || fail "steps.sh does not end running the step"
sed -i '$d' "$tree/.ci/steps.sh"
cat >>"$tree/.ci/steps.sh" <<'STEPS'
stand_in() {
  echo "the step $step ran"
  if [[ " $FAILING " == *" $step "* ]]; then
    fail "it was made to fail"
  elif [[ " $SKIPPING " == *" $step "* ]]; then
    skip "it cannot run here"
  elif [[ " $EXITING " == *" $step "* ]]; then
    bash -c 'exit 77'
  elif [[ " $WARNING " == *" $step "* ]]; then
    echo "CMake Warning at CMakeLists.txt:1 (message):"
  elif [[ $step == bench ]]; then
    echo "the report of bench" >"$FIFTEEN_CI_REPORT"
  fi
}
for each in $(declare -F | sed -n 's/^declare -f step_//p'); do
  eval "step_$each() { stand_in; }"
done
# What the commands run in the namespaces find on a Debian user's own PATH,
# which has no /usr/sbin.
step_root-commands() {
  ! refused=$(root_refused) || skip "$refused"
  PATH=/usr/bin:/bin namespaced bash -c 'type -P chroot'
}
STEPS
echo "$last" >>"$tree/.ci/steps.sh"
# OUTCOME (passes or fails), the steps FAILING, SKIPPING, EXITING 77 and
# printing a WARNING, CI, then the steps asked for, then the verdict CTest
# must give each step in the JUnit report (passed, failed, skipped or, for
# one that needs a failed step, notrun).
outcome_table=(
  "passes||||||tests release-cases bench|tests=passed run=passed release-cases=passed bench=passed"
  "fails|run|||||tests release-cases|tests=passed run=failed release-cases=notrun"
  "passes||fuzz||||tests fuzz|tests=passed fuzz=skipped"
  "fails||fuzz|||true|tests fuzz|tests=passed fuzz=failed"
  "fails|||fuzz|||tests fuzz|tests=passed fuzz=failed"
  "fails||||tests||tests|tests=failed"
)
for row in "${outcome_table[@]}"; do
  IFS='|' read -r expected failing skipping exiting warning ci asked verdicts <<<"$row"
  read -ra asked <<<"$asked"
  status=0
  output=$(FAILING="$failing" SKIPPING="$skipping" EXITING="$exiting" WARNING="$warning" CI="$ci" \
    bash "$run" "${asked[@]}" 2>&1) || status=$?
  case=" [$row]"
  if [[ $expected == passes ]]; then
    ((status == 0)) || fail "the run ended with status $status$case: $output"
  else
    ((status != 0)) || fail "the run passed$case: $output"
  fi
  given=$(python3 - "$tree/build/ci/junit.xml" <<'JUNIT'
import sys
import xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    skipped = case.find("skipped")
    if skipped is not None:
        verdict = "notrun" if skipped.get("message") == "Fixture dependency failed" else "skipped"
    elif case.find("failure") is not None:
        verdict = "failed"
    else:
        verdict = "passed"
        if f"the step {case.get('name')} ran" not in (case.findtext("system-out") or ""):
            verdict = "passed without running"
    print(f"{case.get('name')}={verdict}")
JUNIT
  )
  [[ $(xargs -n 1 <<<"$given" | LC_ALL=C sort | xargs) == "$(xargs -n 1 <<<"$verdicts" | LC_ALL=C sort | xargs)" ]] ||
    fail "the JUnit report gives [$given]$case: $output"
  if [[ -n $skipping && -z $ci ]]; then
    [[ $output == *"$skipping could not run on this machine: it cannot run here"* ]] ||
      fail "the run does not say why $skipping was skipped$case: $output"
  elif [[ $output == *"could not run on this machine"* ]]; then
    fail "the run says a step could not run$case: $output"
  fi
  if [[ " ${asked[*]} " == *" bench "* && $output != *$'\nthe report of bench'* ]]; then
    fail "the run does not show the report of bench$case: $output"
  fi
done

# Entering the root needs chroot, which is root's; where this machine gives
# no namespaces, the step says so and ends 77.
status=0
output=$(bash "$tree/.ci/steps.sh" root-commands 2>&1) || status=$?
if ((status != 77)) && { ((status != 0)) || [[ $output != */chroot ]]; }; then
  fail "with a user's own PATH, the commands that enter the root find no chroot" \
    "(status $status): $output"
fi

# The root's set-up, run by a user with no subordinate ids: nobody, when
# this is root.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
as_other=()
if ((EUID == 0)); then
  as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif grep -q "^$(id -un):" /etc/subuid 2>/dev/null; then
  exit 0
fi
mkdir "$copy/.ci"
cp "$1/.ci/steps.sh" "$copy/.ci/"
((EUID != 0)) || chown -R 65534:65534 "$copy"
status=0
output=$(cd / && "${as_other[@]}" bash "$copy/.ci/steps.sh" debian13-root 2>&1) || status=$?
if ((status != 77)) || [[ $output != *"SKIPPED: a Debian 13 root is made by root, or by a user"* ]]; then
  fail "the Debian 13 root's set-up, run by a user with no subordinate ids, ended with status" \
    "$status: $output"
fi
