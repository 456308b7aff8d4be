#!/usr/bin/env bash
# One step of CI: `bash .ci/steps.sh STEP` runs the function step_STEP below,
# from the source's folder, and ends 0 when it passes, 77 when it found that
# this machine cannot run it (saying why, on its last line), and 1 when
# anything else ended it: a command's own status, 77 among them, is no
# verdict. Which steps there are, what each needs and how long each may
# take is .ci/CMakeLists.txt's; .ci/run installs their packages and runs them.
set -Eeuo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
step=$1

# A folder of the step's own, gone when it ends; and the one where the JUnit
# reports of the test runs it made are kept when it ends, from which .ci/run
# (which empties build/ci/inner first) adds each inner test to CI's report
# as a case of its own: a folder of build/ci named as the step's test, or in
# the Debian 13 root as the step.
scratch=$(mktemp -d)
inner=${FIFTEEN_CI_INNER:-$PWD/build/ci/inner/$step}
reports=()
skipped=
finish() {
  local status=$? report
  for report in "${reports[@]}"; do
    [[ -e $report ]] || continue
    mkdir -p "$inner"
    cp "$report" "$inner/$(basename "$(dirname "$report")").xml"
  done
  rm -rf "$scratch"
  ((status == 0)) || [[ -n $skipped ]] || exit 1
}
trap finish EXIT
trap 'echo "\"$BASH_COMMAND\" ended with status $?" >&2' ERR

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Ends the step as one this machine cannot run, saying why.
skip() {
  echo "SKIPPED: $*"
  skipped=1
  exit 77
}

# The tree build/TREE is tested by the step: its JUnit report (junit.xml,
# as every test preset writes it) is one of the step's.
tests_in() {
  rm -f "build/$1/junit.xml"
  reports+=("build/$1/junit.xml")
}

step_tests() { tests_in debug && cmake --workflow --preset test; }
step_libcxx() { tests_in libcxx && cmake --workflow --preset libcxx; }
step_sanitize() { tests_in sanitize && cmake --workflow --preset sanitize; }
step_windows() { tests_in windows && cmake --workflow --preset windows; }
step_arm64() { tests_in arm64 && cmake --workflow --preset arm64; }
step_fuzz() { cmake --workflow --preset fuzz; }
step_release-cases() { tests_in release && ctest --preset release; }

# Fails unless the log holds the program's two lines, 15 and 15, each a line
# of its own, wherever Ninja ran the program among its steps.
prints_fifteen() {
  [[ $'\n'$(<"$1")$'\n' == *$'\n15\n15\n'* ]] || fail "$2 did not print 15 and 15"
}

# The packages step's checksums. same_packages SOURCE WHAT fails unless the
# packages built again in the source folder SOURCE (its build/packages),
# which WHAT names, are the same bytes, and are not the step's own.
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
  tests_in package
  cmake --workflow --preset package
  cat "$sums"
}

# The programs the package tree built, before stripping, each a line of its
# programs.txt (the preset of its workflow, the package tree's folder it is
# built in, its path there), must be those of the run, windows and arm64
# workflows.
programs=build/package/programs.txt
step_packaged-programs() {
  local preset folder program compared=0
  while read -r preset folder program; do
    cmp "build/package/$folder/$program" "build/$preset/$program" ||
      fail "build/package/$folder/$program is not build/$preset/$program, its workflow's program"
    compared=$((compared + 1))
  done <"$programs"
  ((compared == 3)) || fail "the package tree holds $compared programs, not the three"
}

# Time stamps come from CHANGELOG.md, not from git, so sources without .git
# build the same packages; and every entry of every package is root's, so
# any user does: the source archive's packages are built by another user
# than the clone's, where the run is root's and can start one (nobody).
step_source-archive() {
  local archive=$scratch/archive as_other=()
  mkdir "$archive"
  git archive HEAD | tar -x -C "$archive"
  if ((EUID == 0)); then
    chmod a+x "$scratch"
    chown -R 65534:65534 "$archive"
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$archive")
  fi
  reports+=("$archive/build/package/junit.xml")
  (cd "$archive" && "${as_other[@]}" cmake --workflow --preset package >"$scratch/archive.log" 2>&1) ||
    { tail -n 50 "$scratch/archive.log"; fail "the packages could not be built from git archive"; }
  if ((EUID == 0)); then
    [[ $(stat -c %u "$archive/$sums") == 65534 ]] ||
      fail "the packages from git archive were not built by another user than root"
  fi
  same_packages "$archive" "the packages from git archive, built by another user,"
}

# Two runs of the package workflow from a clone, its tests included, the
# second in another folder and with all else reprotest can vary here varied
# too: time zone, umask, locale, clock, HOME, PATH, environment, kernel
# personality, CPU count, ASLR, host and domain names, and the order of each
# directory's entries (disorderfs). Both must pass, and every package, and
# the programs before stripping, must be the same bytes, with each other and
# with the packages step's. The user and group are not varied: reprotest
# switches user with `sudo -h localhost`, which Debian 12's sudo refuses.
step_reprotest() {
  unshare --user --map-root-user --uts true 2>/dev/null ||
    skip "reprotest varies the host name in a user namespace (unshare -r --uts), which this machine refuses"
  # disorderfs is a FUSE file system: a user mounts one through /dev/fuse,
  # or else the setuid fusermount3.
  ((EUID == 0)) || [[ -r /dev/fuse && -w /dev/fuse ]] || [[ -u $(command -v fusermount3 || echo none) ]] ||
    skip "reprotest orders each folder's entries with disorderfs, a FUSE file system, which" \
      "this user cannot mount (/dev/fuse, fusermount3)"
  git clone -q . "$scratch/reprotest"
  local built='build/packages/*' preset folder program
  while read -r preset folder program; do
    built+=" build/package/$folder/$program"
  done <"$programs"
  local store=$scratch/reprotest-store
  (cd "$scratch/reprotest" &&
    reprotest --vary=-user_group --store-dir "$store" -c 'cmake --workflow --preset package' . \
      "$built") >"$scratch/reprotest.log" 2>&1 ||
    { tail -n 400 "$scratch/reprotest.log"; fail "reprotest"; }
  sed -n '/^Reproduction successful/,$p' "$scratch/reprotest.log"
  same_packages "$store/control/source-root" "the packages reprotest built"
}

# The benchmarks, each run briefly, and the table of whole processes from a
# few runs of each: their figures are no pass or fail, but a benchmark that
# crashes or a peer that is missing or prints otherwise is. The table and
# the benchmarks' lines are the step's report, which .ci/run shows. Then the
# start-up budget.
step_bench() {
  tests_in bench
  BENCH_RUNS=20 BENCHMARK_MIN_TIME=0.01 cmake --workflow --preset bench | tee "$scratch/bench.log"
  sed -n '/^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9], /,$p' "$scratch/bench.log" >"$FIFTEEN_CI_REPORT"
  [[ -s $FIFTEEN_CI_REPORT ]] || fail "the bench workflow printed no report"
  ctest --preset bench
}

# The Debian 13 root, in build/ci/debian13: made by mmdebstrap from the
# archive this machine's apt uses, as root or, for another user, in a user
# namespace of the user's subordinate ids (/etc/subuid, /etc/subgid), which
# every step then enters in the same way.
root=$PWD/build/ci/debian13

# Why this machine cannot make or enter the root, if it cannot. (In a
# chroot, whose / is no mount point, a mount namespace cannot be made
# private, and none is had.)
root_refused() {
  local user
  user=$(id -un)
  if ((EUID != 0)) &&
    { ! grep -q "^$user:" /etc/subuid 2>/dev/null || ! grep -q "^$user:" /etc/subgid 2>/dev/null; }; then
    echo "a Debian 13 root is made by root, or by a user with subordinate ids (/etc/subuid," \
      "/etc/subgid), and $user has none"
  elif ! namespaced true 2>/dev/null; then
    echo "this machine refuses $user mount and process namespaces of its own (unshare --mount" \
      "--pid$( ((EUID == 0)) || echo " --map-auto"))"
  else
    return 1
  fi
}

# Runs the command in mount and process namespaces of its own, so that all
# it mounts and starts ends with it; a user other than root is root of its
# subordinate ids there, as in the root mmdebstrap made, and finds root's
# commands (chroot), which are not on a Debian user's own PATH.
namespaced() {
  local user=()
  ((EUID == 0)) || user=(--map-auto --setuid 0 --setgid 0)
  PATH=$PATH:/usr/sbin:/sbin unshare "${user[@]}" --mount --pid --fork --kill-child "$@"
}

# Runs the command in the root, with the machine's /dev and /sys, a /proc
# of its own and no environment but the step's own settings.
in_root() {
  # The arguments of that shell, not this one's.
  # shellcheck disable=SC2016
  namespaced --mount-proc="$root/proc" bash -c \
    'mount --rbind /dev "$0/dev" && mount --rbind /sys "$0/sys" && exec chroot "$0" "$@"' "$root" \
    env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    FIFTEEN_E2E_REQUIRE_TOOLS="${FIFTEEN_E2E_REQUIRE_TOOLS:-}" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" \
    CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-}" "$@"
}

# Removes the root, once nothing is mounted in it: else the machine's /dev
# and /sys would go with it.
remove_root() {
  [[ -e $root ]] || return 0
  local mounted
  mounted=$(awk -v root="$root/" 'index($2, root) == 1 { print $2 }' /proc/mounts)
  [[ -z $mounted ]] || fail "these are still mounted in $root: $mounted"
  # Most of it is owned by the subordinate ids of the user who made it.
  namespaced rm -rf --one-file-system "$root" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}

# Makes the root and clones the source into /srv/fifteen there; runs the
# README's first command in it as written, then installs what the steps run
# there need besides.
step_debian13-root() {
  local refused mirror readme_run
  ! refused=$(root_refused) || skip "$refused"
  remove_root
  # apt's own placeholder, which apt-get expands.
  # shellcheck disable=SC2016
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
    grep -v -- '-security' | head -n 1 || true)
  mkdir -p "$(dirname "$root")"
  # The root is thrown away at the end, so dpkg need not sync each file it
  # unpacks to disk, nor man-db index the manual pages at every install
  # (the hook's $1 is the root).
  # shellcheck disable=SC2016
  mmdebstrap --quiet --mode="$( ((EUID == 0)) && echo root || echo unshare)" --variant=minbase \
    --architectures=amd64,arm64 --dpkgopt=force-unsafe-io \
    --customize-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
    trixie "$root" ${mirror:+"$mirror"}
  git clone -q . "$scratch/fifteen"
  tar -C "$scratch" -c fifteen | namespaced tar -C "$root/srv" -x --no-same-owner
  echo "The README's first command in the root (at $SECONDS s)"
  readme_run=$(grep -m 1 '^apt-get update && apt-get install -y .*--preset run$' README.md) ||
    fail "the README gives no command that builds and runs the program"
  # Which it runs in a root with nothing it must install.
  ! in_root sh -c 'command -v cmake' || fail "the root has cmake before the README's command"
  in_root bash -c "cd /srv/fifteen && $readme_run" | tee "$scratch/readme.log"
  prints_fifteen "$scratch/readme.log" "the README's first command"
  echo "The packages of the steps in the root (at $SECONDS s)"
  read -ra packages <<<"$FIFTEEN_DEBIAN13_PACKAGES"
  in_root apt-get install -y --no-install-recommends "${packages[@]}"
}

# The step named, in the root, on its clone; the reports of its test runs
# are this step's.
step_in-debian13() {
  local refused status=0
  ! refused=$(root_refused) || skip "$refused"
  in_root bash /srv/fifteen/.ci/steps.sh "$1" || status=$?
  [[ ! -d $root/srv/fifteen/build/ci/inner/$1 ]] || cp -r "$root/srv/fifteen/build/ci/inner/$1/." "$inner/"
  ((status == 0)) || fail "the step $1 failed in the Debian 13 root"
}

step_debian13-cleanup() { remove_root; }

"step_$step" "${@:2}"
