#!/usr/bin/env bash
# What `bash .ci/run` and the steps decide themselves, each check handed the
# very input it must refuse, on copies of .ci/ as it is, but for the CTest
# project of stand-in steps that runs puts in its place (the real steps'
# order, fixtures and labels are CTest's, left to it and the full run):
#   names     a name that is no step stops the run, naming the steps;
#   installs  a package that dpkg has not installed, or has for another
#             architecture only, is missing;
#   reports   a step logs its output, publishes the JUnit report of each
#             tree it tested, its suite named STEP.TREE, and fails when they
#             wrote none, or only an old one is there; each test that failed
#             there is named with a command that, run as printed, runs that
#             test alone as the step did and shows its output (a Debian 13
#             step's, the step's own command); a passing run names no old
#             failure; and a build that failed is named by its first error;
#   runs      the run, on a CTest project of stand-in steps: it lists the
#             steps named, gives the packages of one alone, and runs the
#             steps named, naming each step's log as it starts; fails when
#             a step fails, its last line naming the failed test; and names
#             no failure of a run before;
#   skips     a step that this machine cannot run (the Debian 13 root's, by
#             a user with no subordinate ids) is skipped by CTest, saying
#             why, and fails with FIFTEEN_CI_EVERY_STEP (as CI=true sets it);
#   compares  the run step's two lines, 15 and 15, the packages built again
#             against the packages step's, and the package tree's programs
#             against their workflows'.
# The steps given here, bash's exported functions, are steps of the real
# steps.sh's as it runs them, beside its own, and call its helpers.
# shellcheck disable=SC2154  # $scratch is steps.sh's
#
#   check_ci_steps.sh SOURCE WORK
set -euo pipefail

check_name=ci_steps
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need cmake ctest setpriv
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
# What a CI step hands its own steps, which these are not.
unset FIFTEEN_CI_STEP

# A copy of the source's .ci/ in the folder $work/NAME, which it prints.
copy_of_ci() {
  mkdir -p "$work/$1"
  cp -r "$source/.ci" "$work/$1/"
  echo "$work/$1"
}

names() {
  local copy wrong output
  copy=$(copy_of_ci names)
  output=$(bash "$copy/.ci/run" --list tests | xargs) || fail "the run does not list the step tests: $output"
  [[ $output == "host.packages tests" ]] || fail "the step tests is listed, with what it needs, as [$output]"
  for wrong in test "tests libcxx" "debian13.tests libcxx" "" "tests]"; do
    if output=$(bash "$copy/.ci/run" --list tests "$wrong" 2>&1); then
      fail "the step name [$wrong] was taken: $output"
    fi
    [[ $output == *"there is no step \"$wrong\"; the steps: "*" tests "* ]] ||
      fail "the step name [$wrong] was refused without naming the steps: $output"
  done
}

# With a dpkg-query first on PATH that says cmake is not installed, or is
# for arm64 alone, each time the one package missing.
installs() {
  local copy says output
  copy=$(copy_of_ci installs)
  mkdir "$copy/bin"
  # shellcheck disable=SC2016  # the stand-in's own expansions
  printf '#!/bin/sh\nshift 2\nfor p; do [ "$p" = cmake ] && echo "$SAYS" || echo "$p installed all"; done\n' \
    >"$copy/bin/dpkg-query"
  chmod +x "$copy/bin/dpkg-query"
  for says in "cmake not-installed amd64" "cmake installed arm64"; do
    if output=$(PATH=$copy/bin:$PATH SAYS=$says bash "$copy/.ci/run" --list tests 2>&1); then
      fail "cmake, which dpkg lists as [$says], was taken as installed"
    fi
    [[ $output == *"install them first: cmake" ]] || fail "the run did not name cmake alone as missing: $output"
  done
}

# Stand-in steps: one that tests the tree build/TREE of the copy, a CTest
# project whose test Suite.Name says hello and then runs COMMAND (its
# status 77 a skip), beside two that pass whose names a looser pattern would
# match (tested TREE COMMAND); one that leaves an old report and writes
# none; and one whose build fails with the error given.
step_tested() {
  tests_in "build/$1"
  mkdir -p "t/$1"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\nenable_testing()\n%s\n' \
    "add_test(NAME Suite.Name COMMAND sh -c \"echo Suite.Name says hello; $2\")" \
    "set_tests_properties(Suite.Name PROPERTIES SKIP_RETURN_CODE 77)" \
    "add_test(NAME Suite.NameToo COMMAND true)" "add_test(NAME SuiteXName COMMAND true)" >"t/$1/CMakeLists.txt"
  cmake -S "t/$1" -B "build/$1" >/dev/null
  ctest --test-dir "build/$1" --output-junit junit.xml
}
# What Suite.Name runs: it fails, where it does not skip for want of a tool.
# shellcheck disable=SC2016  # the test's shell expands it
fails='test -n \"\$FIFTEEN_E2E_REQUIRE_TOOLS\" || exit 77; exit 1'
step_untested() {
  [[ -z $1 ]] || { mkdir -p build/t && touch build/t/junit.xml; }
  tests_in build/t
}
step_broken() {
  tests_in build/t
  printf '%b\n' "$1"
  return 1
}
export -f step_tested step_untested step_broken

reports() {
  local copy output status again name log
  copy=$(copy_of_ci reports)
  output=$(bash "$copy/.ci/steps.sh" tested t true 2>&1) || fail "a step whose tests passed failed: $output"
  grep -q '^<testsuite name="tested\.t"$' "$copy/build/ci/junit/tested.t.xml" ||
    fail "the step did not publish its tree's report, its suite named tested.t"
  grep -q '^Test project .*/build/t$' "$copy/build/ci/logs/tested.log" ||
    fail "the step's output is not in its log: $(cat "$copy/build/ci/logs/tested.log")"
  for name in tested debian13.tested; do
    status=0
    output=$(FIFTEEN_CI_STEP=$name FIFTEEN_E2E_REQUIRE_TOOLS=1 bash "$copy/.ci/steps.sh" tested t "$fails" 2>&1) ||
      status=$?
    ((status != 0)) || fail "a step whose test failed passed"
    again=$(sed -n "s|^FAILED: ${name//./\\.} (build/t) / Suite\\.Name; alone: ||p" "$copy/build/ci/failed/$name")
    grep -q "<testcase name=\"Suite.Name\" .*status=\"fail\"" "$copy/build/ci/junit/$name.t.xml" ||
      fail "$name did not publish the failed test in $name.t.xml"
    grep -q "Suite.Name (Failed)" "$copy/build/ci/logs/$name.log" || fail "$name has no log of its own"
    [[ $name == tested || $again == "bash .ci/run $name" ]] ||
      fail "the failed test of $name is not named with the step's command: $(cat "$copy/build/ci/failed/$name")"
  done
  [[ $again == "bash .ci/run debian13.tested" ]] || fail "the Debian 13 step is re-run as [$again]"
  again=$(sed -n 's|^FAILED: tested (build/t) / Suite\.Name; alone: ||p' "$copy/build/ci/failed/tested")
  [[ $again == *"ctest --test-dir build/t -R "* ]] ||
    fail "the failed test is not named with the command that runs it: $(cat "$copy/build/ci/failed/tested")"
  status=0
  output=$(cd "$copy" && env -u FIFTEEN_E2E_REQUIRE_TOOLS bash -c "$again" 2>&1) || status=$?
  if ((status == 0)) || [[ $output != *"Suite.Name says hello"*"1 tests failed out of 1"* ]]; then
    fail "[$again], run as printed, does not run the failed test alone as the step did, showing its" \
      "output (status $status): $output"
  fi
  # Run again, passing: no old failure stays.
  bash "$copy/.ci/steps.sh" tested t true >/dev/null 2>&1 || fail "the step failed once its test passed"
  [[ ! -e $copy/build/ci/failed/tested ]] ||
    fail "a step whose tests passed names an earlier failure: $(cat "$copy/build/ci/failed/tested")"
  for left in none old; do
    if output=$(bash "$copy/.ci/steps.sh" untested "${left#none}" 2>&1); then
      fail "a step whose tests wrote no report passed, with $left there"
    fi
    [[ $output == *"FAILED: untested (build/t): its tests wrote no JUnit report"* ]] ||
      fail "a step whose tests wrote no report, with $left there, did not say so: $output"
  done
  # A build's first error, as the compiler and CMake give it.
  for log in "$copy/src/x.cpp:3:7: error: 'y' was not declared\n$copy/src/x.cpp:4:1: error: no z|src/x.cpp:3:7: error: 'y' was not declared" \
    "-- Configuring\nCMake Error at CMakeLists.txt:5 (message):\n  it broke\n\n|CMake Error at CMakeLists.txt:5 (message): it broke"; do
    output=$(bash "$copy/.ci/steps.sh" broken "${log%|*}" 2>&1) && fail "a step whose build failed passed"
    [[ $(<"$copy/build/ci/failed/broken") == "FAILED: broken / the build: ${log#*|}; alone: bash .ci/run broken" ]] ||
      fail "a failed build is named as [$(cat "$copy/build/ci/failed/broken")], not by its first error"
    [[ $output != *"JUnit report"* && $output != *"cp: "* ]] || fail "a failed build is said to be more: $output"
  done
}

# The run itself, on a CTest project of stand-in steps in place of the real
# ones, beside the real run and steps.sh: good and other pass, and bad
# fails, each testing a tree of its own and needing a package of its own.
step_good() { step_tested good true; }
step_bad() { step_tested bad false; }
step_other() { step_tested other true; }
export -f step_good step_bad step_other
runs() {
  local copy output status again
  copy=$(copy_of_ci runs)
  cat >"$copy/.ci/CMakeLists.txt" <<'STEPS'
cmake_minimum_required(VERSION 3.25)
project(stand_ins NONE)
enable_testing()
option(FIFTEEN_CI_EVERY_STEP "" OFF)
get_filename_component(source ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
foreach(step IN ITEMS good:bash bad:coreutils other:sed)
  string(REPLACE ":" ";" step ${step})
  list(GET step 0 name)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/steps.sh ${name}
           WORKING_DIRECTORY ${source})
  list(GET step 1 package)
  set_tests_properties(${name} PROPERTIES LABELS ${package} ENVIRONMENT FIFTEEN_E2E_REQUIRE_TOOLS=1)
endforeach()
STEPS
  output=$(bash "$copy/.ci/run" --list good other | xargs)
  [[ $output == "good other" ]] || fail "the steps good and other are listed as [$output]"
  output=$(bash "$copy/.ci/run" --packages other | xargs)
  [[ $output == sed ]] || fail "the packages of the step other are given as [$output]"
  output=$(bash "$copy/.ci/run" good other 2>&1) || fail "the run of two steps that pass failed: $output"
  [[ $output == *"Start 1: good  (its output: build/ci/logs/good.log)"* &&
    $output == *"Start 3: other  (its output: build/ci/logs/other.log)"* &&
    $output == *"100% tests passed, 0 tests failed out of 2"* ]] ||
    fail "the run of the steps good and other did not run both, naming their logs: $output"
  grep -q '^<testsuite name="ci"$' "$copy/build/ci/junit.xml" || fail "the run's own report is not named ci"
  status=0
  output=$(bash "$copy/.ci/run" bad other 2>&1) || status=$?
  ((status != 0)) || fail "the run passed, though its step bad failed: $output"
  again=$(tail -n 1 <<<"$output" | sed -n 's|^FAILED: bad (build/bad) / Suite\.Name; alone: ||p')
  [[ -n $again ]] || fail "the run's last line does not name the failed test of the step bad: $output"
  status=0
  output=$(cd "$copy" && env -u FIFTEEN_E2E_REQUIRE_TOOLS bash -c "$again" 2>&1) || status=$?
  if ((status == 0)) || [[ $output != *"Suite.Name says hello"* ]]; then
    fail "[$again], run as printed, did not fail as the step bad did: $output"
  fi
  output=$(bash "$copy/.ci/run" good 2>&1) || fail "the run of a step that passes failed: $output"
  [[ $output != *FAILED* ]] || fail "a run that passed names the failures of the last: $output"
}

# The Debian 13 root's set-up, run as CTest runs it by a user with no
# subordinate ids: nobody, where this is root. A user who has some would
# make the root, which is the run's to do.
skips() {
  local copy as_other=() every output
  ((EUID == 0)) || ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null || return 0
  # Where nobody can reach it.
  copy=$(mktemp -d)
  cp -r "$source/.ci" "$copy/"
  if ((EUID == 0)); then
    chown -R 65534:65534 "$copy"
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  for every in OFF ON; do
    (cd / && "${as_other[@]}" cmake -S "$copy/.ci" -B "$copy/build/ci" -DFIFTEEN_CI_EVERY_STEP=$every) \
      >/dev/null || fail "the steps could not be configured"
    output=$(cd / && "${as_other[@]}" ctest --test-dir "$copy/build/ci" -R '^debian13\.root$' \
      --output-junit junit.xml 2>&1) && [[ $every == ON ]] &&
      fail "with CI=true, the root's set-up passed where it cannot run: $output"
    grep -q "<testcase name=\"debian13.root\" .*status=\"$([[ $every == ON ]] && echo fail || echo notrun)\"" \
      "$copy/build/ci/junit.xml" || fail "the root's set-up was not $([[ $every == ON ]] && echo failed ||
        echo skipped) where it cannot run: $output"
    grep -q "SKIPPED debian13.root: a Debian 13 root is made .*, which $("${as_other[@]}" id -un) cannot" \
      "$copy/build/ci/junit.xml" || fail "the skip does not say why: $(cat "$copy/build/ci/junit.xml")"
  done
  rm -rf "$copy"
}

# The logs, and whether the run step takes each for the program's two
# lines; then the packages built again, in build/packages of a folder,
# against the packages step's: the same, others, and its own.
logs=('15\n15\n' '[1/2] Linking\n15\n15\n[2/2] Done\n' '15\n' '115\n15\n' '15 15\n' '15\n16\n15\n'
  '15\n150\n')
step_printing() { for log; do printf '%b' "$log" >"$scratch/log" && took prints_fifteen "$scratch/log"; done; }
step_comparing() { for folder; do took same_packages "$folder" "the packages there"; done; }
took() { if ("$@") >/dev/null 2>&1; then echo yes; else echo no; fi; }
export -f step_printing step_comparing took
compares() {
  local copy given program output
  copy=$(copy_of_ci compares)
  given=$(bash "$copy/.ci/steps.sh" printing "${logs[@]}" | tr "\n" " ")
  [[ $given == "yes yes no no no no no " ]] || fail "the run step takes [${logs[*]}] for 15 and 15: $given"
  mkdir -p "$copy/build/packages" "$work/same/build/packages" "$work/other/build/packages"
  echo "sums" | tee "$copy/build/packages/SHA256SUMS" >"$work/same/build/packages/SHA256SUMS"
  echo "other sums" >"$work/other/build/packages/SHA256SUMS"
  given=$(bash "$copy/.ci/steps.sh" comparing "$work/same" "$work/other" "$copy" | tr "\n" " ")
  [[ $given == "yes no no " ]] ||
    fail "the packages built again, the same, others and the step's own, are taken [$given]"
  # The package tree's three programs against their workflows': the same,
  # and then one of them another program.
  mkdir -p "$copy/build/package/windows/app" "$copy/build/windows/app"
  printf '%s\n' "release . fifteen" "windows windows app/fifteen.exe" "arm64 . fifteen.arm64" \
    >"$copy/build/package/programs.txt"
  for program in release/fifteen package/fifteen windows/app/fifteen.exe package/windows/app/fifteen.exe \
    arm64/fifteen.arm64 package/fifteen.arm64; do
    mkdir -p "$(dirname "$copy/build/$program")"
    echo "the program ${program##*/}" >"$copy/build/$program"
  done
  bash "$copy/.ci/steps.sh" packaged-programs >/dev/null 2>&1 ||
    fail "the package tree's programs, the same as their workflows', were refused"
  echo "another program" >"$copy/build/windows/app/fifteen.exe"
  if output=$(bash "$copy/.ci/steps.sh" packaged-programs 2>&1); then
    fail "the package tree's Windows program, not that of its workflow, was taken: $output"
  fi
}

names
installs
reports
runs
skips
compares
echo "the run and the steps refused each input they must"
