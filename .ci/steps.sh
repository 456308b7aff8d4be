#!/usr/bin/env bash
# One step of CI, as .ci/CMakeLists.txt declares it: `bash .ci/steps.sh STEP
# [ARGUMENT...]` runs the function step_STEP below in the source's folder,
# handing it the arguments, and passes or fails as it does. A step that this
# machine cannot run says why, on a line "SKIPPED NAME: WHY", and fails,
# which CTest takes for a skip unless CI=true.
set -Eeuo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
step=$1
# The name the run knows the step by: in the Debian 13 root, that of the
# step outside that runs it (debian13.STEP), and runs it again.
name=${FIFTEEN_CI_STEP:-$step}

# What the step leaves in build/ci, each file made anew: its output, as it
# runs, in logs/NAME.log; the JUnit report of each tree it tested, in junit/
# as NAME.TREE.xml, its suite named so; a line for each test that failed
# there, or for the build that failed before any test ran, with the command
# that runs it again, in failed/NAME; and in reports/NAME what else the run
# shows last.
published=build/ci/junit failed=build/ci/failed/$name reports=build/ci/reports/$name
log=build/ci/logs/$name.log
mkdir -p "$published" "${failed%/*}" "${reports%/*}" "${log%/*}"
rm -f "$failed" "$reports"
exec > >(tee "$log") 2>&1
logger=$!
scratch=$(mktemp -d)
trees=()
finish() {
  local status=$? tree tested=1
  ((status == 0)) || tests_ran || tested=
  for tree in "${trees[@]}"; do
    [[ -z $tested ]] || published_tree "$tree" || status=1
  done
  rm -rf "$scratch"
  # Everything said, the log is whole once its tee has ended.
  exec >&- 2>&-
  wait "$logger"
  [[ -n $tested ]] || build_failed
  exit "$status"
}
trap finish EXIT
trap 'echo "\"$BASH_COMMAND\" ended with status $?" >&2' ERR

fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED $name: $*" | tee -a "$reports"; exit 1; }

# The tests of the tree TREE, a folder, are the step's, and so are the JUnit
# report that every test preset writes there and CTest's logs, which must be
# this run's.
tests_in() {
  rm -f "$1/junit.xml" "$1/Testing/Temporary/LastTest.log" "$1/Testing/Temporary/LastTestsFailed.log"
  trees+=("$1")
}
tests_ran() {
  local tree
  for tree in "${trees[@]}"; do
    [[ ! -f $tree/Testing/Temporary/LastTest.log ]] || return 0
  done
  return 1
}

# The command that runs the step again; and where the tree TREE is the
# step's own, in the source's folder, the one that runs its test TEST alone
# as the step ran it. A test's name has no character special to a regular
# expression but its dots.
again() {
  if [[ $name == "$step" && $1 == build/* ]]; then
    echo "${FIFTEEN_E2E_REQUIRE_TOOLS:+FIFTEEN_E2E_REQUIRE_TOOLS=$FIFTEEN_E2E_REQUIRE_TOOLS }ctest" \
      "--test-dir $1 -R '^${2//./\\.}\$' --output-on-failure"
  else
    echo "bash .ci/run $name"
  fi
}

# Publishes the tree's report and names each test that failed there; fails
# where the tree's tests wrote no report.
published_tree() {
  local tree=$1 suite=$name.${1##*/} test where=${1#"$scratch/"}
  if [[ ! -f $tree/junit.xml ]]; then
    echo "FAILED: $name ($where): its tests wrote no JUnit report (junit.xml)" | tee -a "$failed"
    return 1
  fi
  sed "0,/<testsuite name=\"[^\"]*\"/s//<testsuite name=\"$suite\"/" "$tree/junit.xml" \
    >"$published/$suite.xml"
  [[ -f $tree/Testing/Temporary/LastTestsFailed.log ]] || return 0
  while IFS=: read -r _ test; do
    echo "FAILED: $name ($where) / $test; alone: $(again "$tree" "$test")"
  done <"$tree/Testing/Temporary/LastTestsFailed.log" >>"$failed"
}

# Names the first error of the compiler or of CMake in the step's log, the
# source's folder left out of its paths: a failed build's cause.
build_failed() {
  local error
  error=$(sed -n -e "s|$PWD/||g" -e '/^CMake Error/{N;s/\n */ /p;q}' \
    -e '/^[^ :]*:[0-9][0-9]*:\([0-9][0-9]*:\)\{0,1\} \(fatal \)\{0,1\}error: /{p;q}' "$log")
  [[ -z $error ]] || echo "FAILED: $name / the build: $error; alone: bash .ci/run $name" >>"$failed"
}

# Installs the packages named, as root, once apt has read its lists (.ci/run
# sees to that). apt waits for dpkg's lock, which a fresh machine's own
# upgrades may hold for minutes, saying so each second.
step_install() {
  (($# == 0)) ||
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "$@"
}
# Installs what .ci/run found missing of the packages of the steps on this
# machine (build/ci/host-packages).
step_host-packages() {
  local packages=()
  [[ ! -f build/ci/host-packages ]] || mapfile -t packages <build/ci/host-packages
  step_install "${packages[@]}"
}

step_tests() { tests_in build/debug && cmake --workflow --preset test; }
step_libcxx() { tests_in build/libcxx && cmake --workflow --preset libcxx; }
step_sanitize() { tests_in build/sanitize && cmake --workflow --preset sanitize; }
step_windows() { tests_in build/windows && cmake --workflow --preset windows; }
step_arm64() { tests_in build/arm64 && cmake --workflow --preset arm64; }
step_fuzz() { cmake --workflow --preset fuzz; }
step_release-cases() { tests_in build/release && ctest --preset release; }

# Fails unless the log holds the program's two lines, 15 and 15, wherever
# Ninja ran the program among its steps.
prints_fifteen() {
  [[ $'\n'$(<"$1")$'\n' == *$'\n15\n15\n'* ]] || fail "$2 did not print 15 and 15"
}

# Fails unless the packages built again in the source folder $1, which $2
# names, are the packages step's bytes, and are not its own.
sums=build/packages/SHA256SUMS
same_packages() {
  [[ $(realpath "$1/$sums") != $(realpath "$sums") ]] || fail "$2 are the packages step's own"
  diff "$1/$sums" "$sums" || fail "$2 differ from the packages step's"
}

step_run() {
  cmake --workflow --preset run | tee "$scratch/run.log"
  prints_fifteen "$scratch/run.log" "the run workflow"
}

step_packages() {
  tests_in build/package
  cmake --workflow --preset package
  cat "$sums"
}

# The programs the package tree built, before stripping, each a line of its
# programs.txt (its workflow's preset, the tree's folder it is built in, its
# path there), must be those of the run, windows and arm64 workflows.
programs=build/package/programs.txt
step_packaged-programs() {
  local preset folder program
  [[ $(wc -l <"$programs") == 3 ]] || fail "$programs names $(wc -l <"$programs") programs, not the three"
  while read -r preset folder program; do
    cmp "build/package/$folder/$program" "build/$preset/$program" ||
      fail "build/package/$folder/$program is not build/$preset/$program, its workflow's program"
  done <"$programs"
}

# The packages built from `git archive`, without .git (their dates come from
# CHANGELOG.md), and by another user where the run is root's (nobody, as
# every entry of a package is root's whoever builds it): the same bytes.
step_source-archive() {
  local archive=$scratch/archive as_other=()
  mkdir "$archive"
  git archive HEAD | tar -x -C "$archive"
  if ((EUID == 0)); then
    chmod a+x "$scratch"
    chown -R 65534:65534 "$archive"
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$archive")
  fi
  tests_in "$archive/build/package"
  (cd "$archive" && "${as_other[@]}" cmake --workflow --preset package >"$scratch/archive.log" 2>&1) ||
    { tail -n 50 "$scratch/archive.log"; fail "the packages could not be built from git archive"; }
  ((EUID != 0)) || [[ $(stat -c %u "$archive/$sums") == 65534 ]] ||
    fail "the packages from git archive were not built by another user than root"
  same_packages "$archive" "the packages from git archive, built by another user,"
}

# Two package workflows from a clone, the second in another folder and with
# all else reprotest can vary here varied too but the user (which it switches
# with `sudo -h localhost`, refused by Debian 12's sudo): every package, and
# each program before stripping, the same bytes in both. Their JUnit reports
# stay reprotest's; what they built stays in build/ci/reprotest, for the step
# reprotested-packages.
store=build/ci/reprotest
step_reprotest() {
  local to=$PWD/$store
  reprotest_or_skip
  rm -rf "$store"
  git clone -q . "$scratch/reprotest"
  (cd "$scratch/reprotest" &&
    reprotest --vary=-user_group --store-dir "$to" -c 'cmake --workflow --preset package' . \
      'build/packages/* build/package/app/fifteen build/package/*/app/fifteen build/package/*/app/fifteen.exe') \
    >"$scratch/reprotest.log" 2>&1 || { tail -n 400 "$scratch/reprotest.log"; fail "reprotest"; }
  sed -n '/^Reproduction successful/,$p' "$scratch/reprotest.log"
}

# Skips the step where this machine cannot run reprotest.
reprotest_or_skip() {
  unshare --user --map-root-user --uts true 2>/dev/null ||
    skip "reprotest varies the host name in a user namespace (unshare -r --uts), which this machine refuses"
  ((EUID == 0)) || [[ -r /dev/fuse && -w /dev/fuse ]] || [[ -u $(command -v fusermount3 || echo none) ]] ||
    skip "reprotest orders each folder's entries with disorderfs, a FUSE file system, which" \
      "this user cannot mount (/dev/fuse, fusermount3)"
}

# What reprotest built, against the packages step's: every package, and
# each program the package tree names, before stripping.
step_reprotested-packages() {
  local built=$store/control/source-root preset folder program
  reprotest_or_skip
  same_packages "$built" "the packages reprotest built"
  while read -r preset folder program; do
    cmp "$built/build/package/$folder/$program" "build/package/$folder/$program" ||
      fail "reprotest's build/package/$folder/$program is not the packages step's"
  done <"$programs"
}

# The benchmarks, run briefly: their figures are the step's report and no
# verdict, but a crash, or a peer missing or printing otherwise, is one.
# Then the start-up budget.
step_bench() {
  tests_in build/bench
  BENCH_RUNS=20 BENCHMARK_MIN_TIME=0.01 cmake --workflow --preset bench | tee "$scratch/bench.log"
  sed -n '/^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9], /,$p' "$scratch/bench.log" >>"$reports"
  [[ -s $reports ]] || fail "the bench workflow printed no report"
  ctest --preset bench
}

# The Debian 13 roots, made and entered by root, or by another user in a
# user namespace of that user's subordinate ids: the steps', with their
# packages, and beside it a bare one for the README's first command.
root=$PWD/build/ci/debian13 bare=$PWD/build/ci/debian13-bare

# Skips the step where this machine cannot make or enter a root. (In a
# chroot, whose / is no mount point, no mount namespace can be had.)
root_or_skip() {
  namespaced true 2>/dev/null ||
    skip "a Debian 13 root is made in mount and process namespaces of one's own, by root or by" \
      "a user with subordinate ids (/etc/subuid, /etc/subgid), which $(id -un) cannot have here"
}

# Runs the command in mount and process namespaces of its own, where all it
# mounts and starts ends with it, and a user other than root is root of its
# subordinate ids. The machine's commands there (unshare, mount, chroot) are
# found on the system's own PATH, whatever the caller's: a folder of the
# caller's, made by mktemp say, is out of reach of those ids.
namespaced() {
  local user=()
  ((EUID == 0)) || user=(--map-auto --setuid 0 --setgid 0)
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin unshare "${user[@]}" --mount --pid \
    --fork --kill-child "$@"
}

# Runs the command in the root $root, with the machine's /dev and /sys, a
# /proc of its own and no environment but the step's own settings.
in_root() {
  # shellcheck disable=SC2016  # the arguments of that shell, not this one's
  namespaced --mount-proc="$root/proc" bash -c \
    'mount --rbind /dev "$0/dev" && mount --rbind /sys "$0/sys" && exec chroot "$0" "$@"' "$root" \
    env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    FIFTEEN_CI_STEP="$name" FIFTEEN_E2E_REQUIRE_TOOLS="${FIFTEEN_E2E_REQUIRE_TOOLS:-}" \
    CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-}" "$@"
}

# Removes the root $root, but no file system mounted in it (the machine's
# /dev and /sys, were they left there); a root held in memory is unmounted.
# Most of it is owned by the subordinate ids of the user who made it.
remove_root() {
  ! mountpoint -q "$root" || umount --lazy "$root"
  namespaced rm -rf --one-file-system "$root" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
step_debian13-cleanup() {
  remove_root
  root=$bare remove_root
}

# Makes the root $root anew from the archive this machine's apt uses, with
# the packages named, in one run of mmdebstrap, and clones the source into
# its /srv/fifteen.
make_root() {
  local mirror
  remove_root
  # Made by root, the root is held in memory (tmpfs), where dpkg unpacks
  # faster than on a disk, until the cleanup unmounts it (after a run that
  # stopped short, `bash .ci/run debian13.cleanup`); where that cannot be
  # had, it is made on the disk.
  if ((EUID == 0)); then
    mkdir -p "$root"
    mount -t tmpfs -o mode=755 fifteen-debian13 "$root" 2>/dev/null || true
  fi
  # shellcheck disable=SC2016  # apt's own placeholder, which apt-get expands
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
    grep -v -- '-security' | head -n 1 || true)
  # A root thrown away at the end: dpkg need not sync what it unpacks, nor
  # man-db index the manual pages, which is asked before the packages named
  # are installed (the hook's $1 is the root).
  # shellcheck disable=SC2016
  mmdebstrap --quiet --mode="$( ((EUID == 0)) && echo root || echo unshare)" --variant=minbase \
    --architectures=amd64,arm64 --dpkgopt=force-unsafe-io ${1:+--include="$(IFS=, && echo "$*")"} \
    --essential-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
    trixie "$root" ${mirror:+"$mirror"}
  git clone -q . "$scratch/fifteen"
  tar -C "$scratch" -c fifteen | namespaced tar -C "$root/srv" -x --no-same-owner
}

# The README's first command, as written, in a bare root: one with nothing
# it must install. The root is removed once it has passed.
step_debian13-bare() {
  local root=$bare readme_run
  root_or_skip
  readme_run=$(grep -m 1 '^apt-get update && apt-get install -y .*--preset run$' README.md) ||
    fail "the README gives no command that builds and runs the program"
  make_root
  ! in_root sh -c 'command -v cmake' || fail "the bare root has cmake before the README's command"
  in_root bash -c "cd /srv/fifteen && $readme_run" | tee "$scratch/readme.log"
  prints_fifteen "$scratch/readme.log" "the README's first command"
  remove_root
}

# The steps' root, made with the packages named, the steps' own; then what
# they are handed there is tried.
step_debian13-root() {
  root_or_skip
  make_root "$@"
  # Each step is handed what CI holds it to, and the root's steps their names.
  [[ ${FIFTEEN_E2E_REQUIRE_TOOLS:-} == 1 && $(in_root printenv FIFTEEN_E2E_REQUIRE_TOOLS) == 1 ]] ||
    fail "the steps, or those of the root, are not handed FIFTEEN_E2E_REQUIRE_TOOLS=1"
  [[ $(in_root printenv FIFTEEN_CI_STEP) == "$name" ]] || fail "the root's steps are not handed their names"
  # And the root's commands run whatever the caller's PATH: here one folder
  # outside the root, and empty.
  mkdir "$scratch/nothing"
  PATH=$scratch/nothing in_root true || fail "the root's commands cannot be run with PATH a folder of nothing"
  # As CTest would run a step there that fails.
  if FIFTEEN_CI_STEP=debian13.none bash .ci/steps.sh in-debian13 none >"$scratch/none.log" 2>&1; then
    cat "$scratch/none.log"
    fail "a step that fails in the Debian 13 root (there is no step none) passed outside"
  fi
}

# The step named, run in the root as debian13.STEP: the reports and failed
# tests it leaves there are this step's, and each report reaches the run.
step_in-debian13() {
  local status=0 left=$root/srv/fifteen/build/ci report
  root_or_skip
  [[ $name == "debian13.$1" ]] || fail "the step $1 of the Debian 13 root is named $name, not debian13.$1"
  in_root bash /srv/fifteen/.ci/steps.sh "$1" || status=$?
  for report in "$left/junit/$name".*.xml; do
    [[ ! -e $report ]] || cp "$report" "$published/"
    [[ ! -e $report || -f $published/${report##*/} ]] || fail "${report##*/} of the root was not published"
  done
  [[ ! -e $left/failed/$name ]] || cp "$left/failed/$name" "$failed"
  ((status == 0)) || fail "the step $1 failed in the Debian 13 root"
}

"step_$step" "${@:2}"
