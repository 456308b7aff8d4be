#!/usr/bin/env bash
# What `bash .ci/run` and the steps decide themselves, each check handed the
# very input it must refuse, on copies of .ci/ as it is (CTest's own part,
# the steps' order, fixtures and labels, is left to CTest and the full run):
#   names     a name that is no step stops the run, naming the steps;
#   installs  a package that dpkg has not installed, or has for another
#             architecture only, is missing;
#   reports   a step publishes the JUnit report of each tree it tested as
#             the tests wrote it, and fails when they wrote none, or only an
#             old one is there; each test that failed there is named with a
#             command that, run as printed, runs that test alone;
#   skips     a step that this machine cannot run (the Debian 13 root's, by
#             a user with no subordinate ids) is skipped by CTest, saying
#             why, and fails with FIFTEEN_CI_EVERY_STEP (as CI=true sets it);
#   compares  the run step's two lines, 15 and 15, and the packages built
#             again against the packages step's.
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
  output=$(bash "$copy/.ci/run" --list tests) || fail "the run does not list the step tests: $output"
  [[ $output == tests ]] || fail "the step tests is listed as [$output]"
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

# Stand-in steps that test the tree build/t of the copy, a CTest project
# whose test Suite.Name passes or fails as the step's argument says, beside
# two that pass whose names a looser pattern would match; and one that
# leaves an old report and writes none.
step_tested() {
  tests_in build/t
  mkdir -p t
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\nenable_testing()\n%s\n' \
    "add_test(NAME Suite.Name COMMAND $1)" "add_test(NAME Suite.NameToo COMMAND true)" \
    "add_test(NAME SuiteXName COMMAND true)" >t/CMakeLists.txt
  cmake -S t -B build/t >/dev/null
  ctest --test-dir build/t --output-junit junit.xml >/dev/null
}
step_untested() {
  [[ -z $1 ]] || { mkdir -p build/t && touch build/t/junit.xml; }
  tests_in build/t
}
export -f step_tested step_untested

reports() {
  local copy output status again
  copy=$(copy_of_ci reports)
  output=$(bash "$copy/.ci/steps.sh" tested true 2>&1) || fail "a step whose tests passed failed: $output"
  cmp -s "$copy/build/t/junit.xml" "$copy/build/ci/junit/tested.t.xml" ||
    fail "the step did not publish its tree's report as the tests wrote it"
  [[ ! -e $copy/build/ci/failed/tested ]] || fail "a step whose tests passed named a failed one"
  status=0
  output=$(bash "$copy/.ci/steps.sh" tested false 2>&1) || status=$?
  ((status != 0)) || fail "a step whose test failed passed"
  again=$(sed -n 's|^FAILED: tested / Suite\.Name; alone: ||p' "$copy/build/ci/failed/tested" 2>/dev/null)
  [[ $again == "ctest --test-dir build/t -R "* ]] ||
    fail "the failed test is not named with the command that runs it: $(cat "$copy/build/ci/failed/tested")"
  status=0
  output=$(cd "$copy" && eval "$again" 2>&1) || status=$?
  if ((status == 0)) || [[ $output != *"1 tests failed out of 1"* ]]; then
    fail "[$again], run as printed, does not run the failed test alone (status $status): $output"
  fi
  for left in none old; do
    if output=$(bash "$copy/.ci/steps.sh" untested "${left#none}" 2>&1); then
      fail "a step whose tests wrote no report passed, with $left there"
    fi
    [[ $output == *"the tests of build/t wrote no JUnit report"* ]] ||
      fail "a step whose tests wrote no report, with $left there, did not say so: $output"
  done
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
logs=('15\n15\n' '[1/2] Linking\n15\n15\n[2/2] Done\n' '15\n' '115\n15\n' '15 15\n' '15\n16\n15\n')
step_printing() { for log; do printf '%b' "$log" >"$scratch/log" && took prints_fifteen "$scratch/log"; done; }
step_comparing() { for folder; do took same_packages "$folder" "the packages there"; done; }
took() { if ("$@") >/dev/null 2>&1; then echo yes; else echo no; fi; }
export -f step_printing step_comparing took
compares() {
  local copy given
  copy=$(copy_of_ci compares)
  given=$(bash "$copy/.ci/steps.sh" printing "${logs[@]}" | tr "\n" " ")
  [[ $given == "yes yes no no no no " ]] || fail "the run step takes [${logs[*]}] for 15 and 15: $given"
  mkdir -p "$copy/build/packages" "$work/same/build/packages" "$work/other/build/packages"
  echo "sums" | tee "$copy/build/packages/SHA256SUMS" >"$work/same/build/packages/SHA256SUMS"
  echo "other sums" >"$work/other/build/packages/SHA256SUMS"
  given=$(bash "$copy/.ci/steps.sh" comparing "$work/same" "$work/other" "$copy" | tr "\n" " ")
  [[ $given == "yes no no " ]] ||
    fail "the packages built again, the same, others and the step's own, are taken [$given]"
}

names
installs
reports
skips
compares
echo "the run and the steps refused each input they must"
