#!/usr/bin/env bash
# What `bash .ci/run` and the steps decide themselves, with .ci/ as it is,
# each a check of the tree .ci/ is copied into:
#   pull_ins     the steps each asked-for step pulls in: those whose build
#                trees it reads, and for a step in the Debian 13 root the
#                root's set-up and clean-up;
#   properties   a time limit for every step, which CTest enforces; what
#                every step needs (git, cmake, ninja, g++) among each
#                step's packages, and among the root's; every step run with
#                FIFTEEN_E2E_REQUIRE_TOOLS=1; and the package steps and the
#                root installing, under the name Debian gives each
#                (python3-MODULE), every module the package checks import
#                besides Python's own;
#   names        a name that is no step, or two steps in one argument,
#                stops the run, naming the steps there are;
#   installs     a package that dpkg has not installed, or has for another
#                architecture only, is missing, even when it is the only one;
#   outcomes     with steps.sh's step functions replaced by ones that pass,
#                fail, skip, exit 77, print a CMake warning or write reports
#                as each run says: the run installs what is missing for this
#                machine's architecture or the one a name gives, and no more;
#                it passes when every step passes or is skipped, saying why,
#                and shows the reports; it fails when one fails, and does not
#                run the steps that need it; a command's 77, a CMake warning
#                and, with CI=true, a skip fail a step; each test a step ran
#                is a case of the JUnit report, and each that failed is
#                named, with its step, in the run's last lines;
#   root         the commands that enter the root find chroot on a user's
#                own PATH, and hand the root's steps FIFTEEN_E2E_REQUIRE_TOOLS;
#                and the root's set-up, run by a user with no subordinate
#                ids, is skipped, saying so;
#   comparisons  the run step's two lines, 15 and 15, and the packages built
#                again against the packages step's.
# And each check is handed a copy of .ci/ with a fault it exists to catch,
# and must fail on it.
#
#   check_ci_steps.sh SOURCE WORK
set -euo pipefail

check_name=ci_steps
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need /usr/bin/python3 cmake ctest
source=$1 work=$2
rm -rf "$work"
# What a CI step hands its own steps.sh, which this one's are not.
unset FIFTEEN_CI_INNER FIFTEEN_CI_REPORT
mkdir -p "$work/bin" "$work/root-bin"

# Stand-ins for Debian's tools, first on PATH, so that nothing is installed:
# a dpkg of an amd64 machine that has arm64 packages too; a dpkg-query -W
# -f=FORMAT that finds every package named installed for all architectures
# but those the lines "NAME STATUS ARCHITECTURE" of DPKG_SAYS name, and
# those for just the instances there (for NAME:ARCHITECTURE, that one's
# alone), each a line in the run's format; and an apt-get that notes each
# call in $APT_LOG.
cat >"$work/bin/dpkg" <<'DPKG'
#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo arm64 ;;
  *) echo "dpkg $*" >>"$APT_LOG" ;;
esac
DPKG
cat >"$work/bin/dpkg-query" <<'DPKG_QUERY'
#!/bin/sh
shift 2
printf '%s\n' "$@" | awk -v says="$DPKG_SAYS" '
  BEGIN { n = split(says, lines, "\n")
    for (i = 1; i <= n; i++) { split(lines[i], f, " "); known[f[1]] } }
  { name = $0; architecture = "" }
  i = index($0, ":") { name = substr($0, 1, i - 1); architecture = substr($0, i + 1) }
  !(name in known) { print name, "installed all"; next }
  { for (i = 1; i <= n; i++) { split(lines[i], f, " ")
      if (f[1] == name && (architecture == "" || f[3] == architecture)) print lines[i] } }'
DPKG_QUERY
# shellcheck disable=SC2016  # the stand-ins' own expansions
printf '#!/bin/sh\necho "$*" >>"$APT_LOG"\n' >"$work/bin/apt-get"
# For the root's commands: namespaces, mounts and a chroot that only run
# the command they are handed.
# shellcheck disable=SC2016
printf '#!/bin/bash\nwhile [[ $1 == --* ]]; do shift; done\nexec "$@"\n' >"$work/root-bin/unshare"
printf '#!/bin/sh\n' >"$work/root-bin/mount"
printf '#!/bin/sh\nshift\nexec "$@"\n' >"$work/root-bin/chroot"
chmod +x "$work"/bin/* "$work"/root-bin/*
export PATH=$work/bin:$PATH APT_LOG=$work/apt.log

# A copy of .ci/ in the tree $work/NAME (with FILE edited by the sed SCRIPT,
# if given, and kept as it is then in the tree's steps.sh), configured into
# its build/ci unless only the run reads that (and configures it), with
# stand-in steps in its .ci/steps.sh (whose last line runs the step) that
# note that they ran, then write a JUnit report of an inner test, fail,
# skip, exit 77, print a CMake warning or write a report, as REPORTING,
# FAILING, SKIPPING, EXITING and WARNING say:
#   copy_of_ci NAME [FILE SCRIPT]
# shellcheck disable=SC2016  # the line as it stands there
last='"step_$step" "${@:2}"'
copy_of_ci() {
  local tree=$work/$1
  mkdir -p "$tree/.ci"
  cp "$source/.ci/run" "$source/.ci/CMakeLists.txt" "$source/.ci/steps.sh" "$tree/.ci/"
  if (($# > 1)); then
    sed -i "$3" "$tree/.ci/$2"
    ! cmp -s "$tree/.ci/$2" "$source/.ci/$2" || fail "[$3] changes nothing in .ci/$2"
  fi
  [[ $(tail -n 1 "$tree/.ci/steps.sh") == "$last" ]] || fail "steps.sh does not end running the step"
  cp "$tree/.ci/steps.sh" "$tree/steps.sh"
  sed -i '$d' "$tree/.ci/steps.sh"
  cat >>"$tree/.ci/steps.sh" <<'STEPS'
stand_in() {
  echo "the step $step ran"
  if [[ " $REPORTING " == *" $step "* ]]; then
    tests_in "stand-in-$step"
    mkdir -p "build/stand-in-$step"
    local verdict='' name=Inner.Passes
    [[ " $FAILING " != *" $step "* ]] || { verdict='<failure message="Failed"/>' name=Inner.Fails; }
    printf '<testsuite tests="1"><testcase name="%s" status="run">%s</testcase></testsuite>\n' \
      "$name" "$verdict" >"build/stand-in-$step/junit.xml"
  fi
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
while read -r _ _ each; do
  [[ $each != step_* ]] || eval "$each() { stand_in; }"
done < <(declare -F)
# The root's commands on a Debian user's own PATH, which has no /usr/sbin;
# what the root's steps are handed; and the comparisons, on what is given.
step_root-commands() {
  ! refused=$(root_refused) || skip "$refused"
  PATH=/usr/bin:/bin namespaced bash -c 'type -P chroot'
}
step_root-environment() { in_root env; }
took() { if ("$@") >/dev/null 2>&1; then echo yes; else echo no; fi; }
step_prints-fifteen() {
  local log
  for log; do
    printf '%b' "$log" >"$scratch/log"
    took prints_fifteen "$scratch/log" "the log"
  done
}
step_same-packages() {
  local folder
  for folder; do
    took same_packages "$folder" "the packages there"
  done
}
STEPS
  echo "$last" >>"$tree/.ci/steps.sh"
  if [[ ${2:-CMakeLists.txt} == CMakeLists.txt ]]; then
    cmake -S "$tree/.ci" -B "$tree/build/ci" -G Ninja >/dev/null
  fi
}


# The steps CTest runs for the regular expression, in its order.
listed() {
  local names
  mapfile -t names < <(ctest --test-dir "$1/build/ci" -N -R "$2" | sed -n -E 's/^ *Test +#[0-9]+: //p')
  echo "${names[*]}"
}

# STEP: the steps it pulls in, in CTest's order, as CTest gives them (the
# runs below show what tests, release-cases and others pull in, through
# .ci/run).
pull_ins=(
  "debian13.packaged-programs: debian13.run debian13.windows debian13.arm64 debian13.packages debian13.packaged-programs debian13.root debian13.cleanup"
  "debian13.tests: debian13.tests debian13.root debian13.cleanup"
  "packaged-programs: run windows arm64 packages packaged-programs"
  "source-archive: packages source-archive"
  "reprotest: packages reprotest"
)
pull_ins() {
  local tree=$1 row step expected given
  for row in "${pull_ins[@]}"; do
    step=${row%%:*} expected=${row#*: }
    given=$(listed "$tree" "^${step//./\\.}\$")
    [[ $given == "$expected" ]] || fail "$step pulls in [$given], not [$expected]"
  done
  given=$(listed "$tree" .)
  [[ $(wc -w <<<"$given") -gt 10 && $given == "tests "*" debian13.cleanup" ]] ||
    fail "with no step named, the run is not every step: [$given]"
}

names() {
  local run=$1/.ci/run wrong output
  for wrong in test "tests libcxx" "" "tests]"; do
    if output=$(bash "$run" --list tests "$wrong" 2>&1); then
      fail "the step name [$wrong] was taken: $output"
    fi
    [[ $output == *"there is no step \"$wrong\""* ]] || fail "the step name [$wrong] was refused: $output"
    if [[ $wrong == test ]]; then
      [[ $output == *"; the steps: $(listed "$1" . | tr " " "\n" | LC_ALL=C sort | xargs)" ]] ||
        fail "the step name [test] was refused without naming the steps: $output"
    elif [[ $output == *"; the steps: "* ]]; then
      fail "a name of no step's shape was looked up: $output"
    fi
  done
}


# Whether the run takes cmake for missing when dpkg has it not installed, or
# installed for another architecture only, each time the one package
# missing.
installs() {
  local run=$1/.ci/run says output
  for says in "cmake not-installed all" "cmake installed arm64"; do
    if output=$(DPKG_SAYS=$says bash "$run" --list tests 2>&1); then
      fail "cmake, which dpkg lists as [$says], was taken as installed"
    fi
    [[ $output == *"install them first: cmake" ]] || fail "the run did not name cmake as missing: $output"
  done
}

# Each run: OUTCOME (passes or fails), the steps REPORTING an inner test,
# FAILING, SKIPPING, EXITING 77 and printing a WARNING, CI, the steps asked
# for, and the verdict the JUnit report must give each case (passed, failed,
# skipped or, for a step that needs a failed one, notrun), noted in the
# tree's verdicts. In the first, dpkg has musl-dev for this machine alone,
# and clang for both: the arm64 step needs musl-dev:arm64 alone installed.
runs=(
  "fails|tests run|run|fuzz|sanitize|windows|true|tests release-cases fuzz sanitize windows arm64|tests=passed run=failed release-cases=notrun fuzz=failed sanitize=failed windows=failed arm64=passed tests/Inner.Passes=passed run/Inner.Fails=failed"
  "passes|tests||fuzz||||tests fuzz bench|tests=passed fuzz=skipped bench=passed tests/Inner.Passes=passed"
)
outcomes() {
  local tree=$1 row expected reporting failing skipping exiting warning ci asked verdicts status output
  local run=0 dpkg_says=$'musl-dev installed amd64\nclang installed arm64\nclang installed amd64'
  for row in "${runs[@]}"; do
    IFS='|' read -r expected reporting failing skipping exiting warning ci asked verdicts <<<"$row"
    read -ra asked <<<"$asked"
    rm -f "$APT_LOG"
    status=0
    output=$(REPORTING=$reporting FAILING=$failing SKIPPING=$skipping EXITING=$exiting WARNING=$warning \
      CI=$ci DPKG_SAYS=${dpkg_says:-} bash "$tree/.ci/run" "${asked[@]}" 2>&1) || status=$?
    row=" [$row]"
    if [[ $expected == passes ]]; then
      ((status == 0)) || fail "the run ended with status $status$row: $output"
    else
      ((status != 0)) || fail "the run passed$row: $output"
    fi
    if [[ -n $dpkg_says ]] && ((EUID == 0)); then
      [[ $(cat "$APT_LOG" 2>/dev/null) == $'update\ninstall -y --no-install-recommends musl-dev:arm64' ]] ||
        fail "the run asked apt-get for [$(cat "$APT_LOG" 2>/dev/null)]$row: $output"
    elif [[ -n $dpkg_says ]]; then
      [[ $output == *"install them as root: musl-dev:arm64" ]] ||
        fail "the run did not name just musl-dev:arm64 as missing$row: $output"
      continue
    fi
    dpkg_says=
    if [[ -n $skipping && -z $ci ]]; then
      [[ $output == *"$skipping could not run on this machine: it cannot run here"* ]] ||
        fail "the run does not say why $skipping was skipped$row: $output"
    elif [[ $output == *"could not run on this machine"* ]]; then
      fail "the run says a step could not run$row: $output"
    fi
    if [[ " ${asked[*]} " == *" bench "* && $output != *$'\nthe report of bench'* ]]; then
      fail "the run does not show the report of bench$row: $output"
    fi
    if [[ $verdicts == *run/Inner.Fails=failed* ]] &&
      ! tail -n 25 <<<"$output" | grep -q -F "run / Inner.Fails; that step alone: bash .ci/run run"; then
      fail "the run's last lines do not name the failed test run / Inner.Fails$row: $output"
    fi
    cp "$tree/build/ci/junit.xml" "$tree/junit-$((++run)).xml"
    echo "junit-$run.xml $verdicts" >>"$tree/verdicts"
  done
}

# What Python reads, for every tree at once, as it takes a while to start:
# of each tree named, its steps, a line each (the tree, the step, its time
# limit, its packages (the root's: those of its steps too), whether it is
# handed FIFTEEN_E2E_REQUIRE_TOOLS=1, and which modules of the package
# checks it lacks), in $work/properties; and for each tree with verdicts,
# whether its runs' JUnit reports give them, in the tree's verdicts.given.
read_reports() {
  local tree
  for tree; do
    ctest --test-dir "$work/$tree/build/ci" --show-only=json-v1 >"$work/$tree/steps.json"
  done
  /usr/bin/python3 - "$work" "$@" -- "$source"/tests/package/*.py >"$work/properties" <<'REPORTS'
import json, os, sys
import xml.etree.ElementTree as xml
work, *arguments = sys.argv[1:]
trees, checks = arguments[:arguments.index("--")], arguments[arguments.index("--") + 1:]
imported = set()
for check in checks:
    for line in open(check):
        words = line.split()
        if words[:1] in (["import"], ["from"]):
            imported.add(words[1].split(".")[0])
modules = sorted(imported - set(sys.stdlib_module_names))
for tree in trees:
    for test in json.load(open(f"{work}/{tree}/steps.json"))["tests"]:
        p = {q["name"]: q["value"] for q in test.get("properties", [])}
        environment = dict(e.partition("=")[::2] for e in p.get("ENVIRONMENT", []))
        packages = p.get("LABELS", []) + environment.get("FIFTEEN_DEBIAN13_PACKAGES", "").split()
        lacking = [m for m in modules if "python3-" + m not in packages]
        print(tree, test["name"], p.get("TIMEOUT", "none"), ",".join(packages) or "-",
              environment.get("FIFTEEN_E2E_REQUIRE_TOOLS", "unset"), ",".join(lacking) or "-")
    if not os.path.exists(f"{work}/{tree}/verdicts"):
        continue
    with open(f"{work}/{tree}/verdicts.given", "w") as given_file:
        for line in open(f"{work}/{tree}/verdicts"):
            report, *expected = line.split()
            given = []
            for case in xml.parse(f"{work}/{tree}/{report}").getroot().iter("testcase"):
                name = case.get("name")
                if case.find("skipped") is not None:
                    skipped = case.find("skipped").get("message") == "Fixture dependency failed"
                    verdict = "notrun" if skipped else "skipped"
                elif case.find("failure") is not None:
                    verdict = "failed"
                elif " / " in name or f"the step {name} ran" in (case.findtext("system-out") or ""):
                    verdict = "passed"
                else:
                    verdict = "passed without running"
                given.append(f"{name.replace(' / ', '/')}={verdict}")
            if sorted(given) != sorted(expected):
                print(f"{report} gives {sorted(given)}, not {sorted(expected)}", file=given_file)
REPORTS
}
properties() {
  local tree=${1#"$work/"} name limit packages required lacking needed
  [[ $(grep -c "^$tree " "$work/properties") -gt 10 ]] || fail "no steps of $tree"
  while read -r _ name limit packages required lacking; do
    [[ $limit =~ ^[0-9]+(\.[0-9]+)?$ && ! $limit =~ ^0+(\.0+)?$ ]] ||
      fail "the step $name has no time limit: $limit"
    [[ $required == 1 ]] || fail "the step $name is not run with FIFTEEN_E2E_REQUIRE_TOOLS=1"
    # The root's steps install nothing themselves.
    if [[ $name == debian13.* && $name != debian13.root ]]; then
      continue
    fi
    for needed in git cmake ninja-build g++; do
      [[ ,$packages, == *,$needed,* ]] || fail "the step $name does not install $needed"
    done
    if [[ $name == packages || $name == source-archive || $name == debian13.root ]]; then
      [[ $lacking == - ]] || fail "the step $name does not install python3-$lacking," \
        "which the package checks import"
    fi
  done < <(grep "^$tree " "$work/properties")
}
verdicts() {
  [[ -e $1/verdicts.given && ! -s $1/verdicts.given ]] ||
    fail "the JUnit reports are not as the runs' steps ended: $(cat "$1/verdicts.given" 2>/dev/null)"
}

root() {
  local steps=$1/.ci/steps.sh status=0 output copy as_other=()
  # The root's set-up, run by a user with no subordinate ids: nobody, when
  # this is root.
  if ((EUID == 0)); then
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  if ((EUID == 0)) || ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null; then
    copy=$(mktemp -d)
    mkdir -p "$copy/.ci"
    cp "$1/steps.sh" "$copy/.ci/"
    ((EUID != 0)) || chown -R 65534:65534 "$copy"
    output=$(cd / && "${as_other[@]}" bash "$copy/.ci/steps.sh" debian13-root 2>&1) || status=$?
    rm -rf "$copy"
    if ((status != 77)) || [[ $output != *"SKIPPED: a Debian 13 root is made by root, or by a user"* ]]
    then
      fail "the Debian 13 root's set-up, run by a user with no subordinate ids, ended with status" \
        "$status: $output"
    fi
  fi
  # Where this machine gives no namespaces, the step says so and ends 77.
  status=0
  output=$(bash "$steps" root-commands 2>&1) || status=$?
  if ((status != 77)) && { ((status != 0)) || [[ $output != */chroot ]]; }; then
    fail "with a user's own PATH, the commands that enter the root find no chroot" \
      "(status $status): $output"
  fi
  output=$(PATH=$work/root-bin:$PATH FIFTEEN_E2E_REQUIRE_TOOLS=1 bash "$steps" root-environment 2>&1) ||
    fail "the stand-in root's command failed: $output"
  grep -q -x FIFTEEN_E2E_REQUIRE_TOOLS=1 <<<"$output" ||
    fail "the root's steps are not handed FIFTEEN_E2E_REQUIRE_TOOLS=1: $output"
}


# LOG (printf's escapes) and whether the run step takes it for the
# program's two lines; then the packages built again, in build/packages of
# a folder, against the packages step's: the same, others, and its own.
logs=('15\n15\n' '[1/2] Linking\n15\n15\n[2/2] Done\n' '15\n' '115\n15\n' '15 15\n' '15\n16\n15\n')
comparisons() {
  local steps=$1/.ci/steps.sh given
  given=$(bash "$steps" prints-fifteen "${logs[@]}" | tr "\n" " ")
  [[ $given == "yes yes no no no no " ]] || fail "the run step takes [${logs[*]}] for 15 and 15: $given"
  mkdir -p "$1/build/packages" "$work/same/build/packages" "$work/other/build/packages"
  echo "sums" | tee "$1/build/packages/SHA256SUMS" >"$work/same/build/packages/SHA256SUMS"
  echo "other sums" >"$work/other/build/packages/SHA256SUMS"
  given=$(bash "$steps" same-packages "$work/same" "$work/other" "$1" | tr "\n" " ")
  [[ $given == "yes no no " ]] ||
    fail "the packages built again, the same, others and the step's own, are taken [$given]"
}

# A fault in a copy of .ci/, as FILE SCRIPT (sed's), and the check that
# must fail on it, three words a fault: one for each check, and for a check
# of several cases, one that a weaker check would pass (a pull-in listed
# without those it needs, a run that fails taken by its status, a skip
# taken by its status, a time limit of 0).
# shellcheck disable=SC2016  # the text the scripts match
faults=(
  CMakeLists.txt 's/"debian13-root;${step_NEEDS}"/"${step_NEEDS}"/' pull_ins
  CMakeLists.txt 's/^fifteen_step(packaged-programs 60 /fifteen_step(packaged-programs 0 /' properties
  run 's/\[\[ " ${all_steps\[\*\]} " == \*" $step "\* \]\] ||/true ||/' names
  run 's/((${#missing\[@\]} > 0)) ||/((${#missing[@]} > 1)) ||/' installs
  run 's/ || status=\$?$/ || true/' outcomes
  steps.sh 's/made by root, or by a user with/made by root, or by one with/' root
  steps.sh "s/== \\*\$'\\\\n15\\\\n15\\\\n'\\*/== *15*/" comparisons
  steps.sh 's#diff "$1/$sums" "$sums"#diff "$1/$sums" "$1/$sums"#' comparisons
)
copy_of_ci real
read=(real)
for ((i = 0; i < ${#faults[@]}; i += 3)); do
  copy_of_ci "fault-$i" "${faults[@]:i:2}"
  [[ ${faults[i + 2]} != properties ]] || read+=("fault-$i")
done

pull_ins "$work/real"
names "$work/real"
installs "$work/real"
outcomes "$work/real"
root "$work/real"
comparisons "$work/real"
read_reports "${read[@]}"
properties "$work/real"
verdicts "$work/real"
for ((i = 0; i < ${#faults[@]}; i += 3)); do
  if ("${faults[i + 2]}" "$work/fault-$i") >/dev/null 2>&1; then
    fail "the check ${faults[i + 2]} passed .ci/${faults[i]} with the fault [${faults[i + 1]}]"
  fi
done
echo "every check passed .ci/ as it is, and failed each of its $((${#faults[@]} / 3)) faults"
