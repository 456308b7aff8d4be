#!/usr/bin/env bash
# One step of CI: `bash .ci/steps.sh STEP` runs the function step_STEP below,
# from the source's folder, and ends 0 when it passes, 77 when this machine
# cannot run it (saying why), and 1 when it fails, its last line naming what
# failed: the inner tests that failed, as CTest names them, or the command.
# Which steps there are, what each needs and how long each may take is
# .ci/CMakeLists.txt's; .ci/run installs their packages and runs them.
set -Eeuo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
step=$1
# Beside the step the run yields to (.ci/run says which), this one and all
# it starts run at a lower priority.
if [[ -n ${FIFTEEN_CI_YIELD_TO:-} && $step != "$FIFTEEN_CI_YIELD_TO" ]]; then
  renice -n 10 -p $$ >/dev/null
fi

# A folder of the step's own, gone when it ends.
scratch=$(mktemp -d)
failure=$scratch/.failure

# Keeps what ended the step, if nothing has yet: the first failure is the
# one to name (a command inside $(...) fails before the assignment that
# holds it does).
note_failure() {
  [[ -e $failure ]] || printf '%s\n' "$1" >"$failure"
}

fail() {
  note_failure "$*"
  exit 1
}

# Ends the step as one this machine cannot run, saying why; .ci/run, which
# empties build/ci/skipped before the steps start, names the skipped steps
# and their reasons at the end, and with CI=true a skipped step fails.
skip() {
  echo "SKIPPED, step $step: $*"
  mkdir -p build/ci/skipped
  printf '%s\n' "$*" >"build/ci/skipped/$step"
  exit 77
}

# What the step leaves to be done at its end, whatever its outcome, before
# its folder goes.
at_end=()
finish() {
  local status=$? command
  for command in "${at_end[@]}"; do
    "$command"
  done
  if ((status != 0 && status != 77)); then
    note_failure "ended with status $status"
    echo "FAILED, step $step: $(<"$failure")" >&2
  fi
  [[ -n $scratch_kept ]] || rm -rf "$scratch"
  exit "$status"
}
# Set when something is still mounted in the step's folder, which then stays.
scratch_kept=
trap finish EXIT
trap 'note_failure "\"$BASH_COMMAND\" ended with status $?"' ERR

# The tracked files that match the patterns. A gate over no files would
# pass on nothing, so none is a failure.
tracked() {
  local list
  list=$(git ls-files -- "$@")
  [[ -n $list ]] || fail "no tracked files match $*"
  mapfile -t files <<<"$list"
}

# The tests that CTest's output in the file lists last under "The following
# tests FAILED", each as CTest names it ("unit_tests.shuffled (Failed)"), one
# a line: the last list is that of the CTest run the step started, where
# the output of a failed test of its own (a run of CTest) lists others.
failed_tests() {
  awk '/^The following tests FAILED:$/ { list = ""; listing = 1; next }
    listing && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); list = list $0 "\n"; next }
    { listing = 0 }
    END { printf "%s", list }' "$1"
}

# Runs the tool (cmake or ctest) with the arguments, its output shown, as
# the command in cmake_as says, if any. Fails naming the tests that failed,
# if any did, or else the command; and fails when CMake warns: the project's
# own configure, and that of the builds it starts, says nothing it should
# not.
cmake_as=()
log=$scratch/output.log
checked() {
  local status tests
  if ! "${cmake_as[@]}" "$@" 2>&1 | tee "$log"; then
    status=${PIPESTATUS[0]}
    tests=$(failed_tests "$log")
    [[ -z $tests ]] || fail "$*: these tests failed: ${tests//$'\n'/, }"
    fail "$* ended with status $status"
  fi
  if grep -E '^CMake (Deprecation )?Warning' "$log" >/dev/null; then
    fail "$* printed a warning"
  fi
}

step_formatting() {
  tracked '*.c' '*.cpp' '*.hpp'
  clang-format --dry-run --Werror "${files[@]}"
}

# Every shell script, with the files it sources (found from its own
# folder), checked at the linter's default level.
step_shellcheck() {
  tracked '*.sh' .ci/run
  shellcheck --external-sources --source-path=SCRIPTDIR "${files[@]}"
}

step_manual-page() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l doc/fifteen.1.in 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings: $warnings"
}

step_tests() { checked cmake --workflow --preset test; }
step_libcxx() { checked cmake --workflow --preset libcxx; }
step_sanitize() { checked cmake --workflow --preset sanitize; }
step_windows() { checked cmake --workflow --preset windows; }
step_arm64() { checked cmake --workflow --preset arm64; }
step_fuzz() { checked cmake --workflow --preset fuzz; }

step_run() {
  checked cmake --workflow --preset run
  # Two lines of their own, wherever Ninja ran the program among its steps.
  [[ $'\n'$(<"$log")$'\n' == *$'\n15\n15\n'* ]] ||
    fail "the run workflow did not print 15 and 15"
}

step_release-cases() { checked ctest --preset release; }

# The debug program is linked dynamically, so memcheck sees every allocation
# (in a static program it cannot, and glibc's own start-up trips it); and the
# POSIX stream's tests, where a fault that reads a signal mask never set fails
# whatever that memory happened to hold.
step_memcheck() {
  [[ $(valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all build/debug/app/fifteen) == $'15\n15' ]] ||
    fail "the debug program under memcheck did not write the two lines"
  valgrind -q --error-exitcode=1 build/debug/tests/unit_tests --gtest_brief=1 \
    --gtest_filter='*DescriptorStream*'
}

# From each build's compile commands: the debug build's, and the Windows
# build's, with the arguments clang's MinGW-w64 target needs.
step_static-analysis() {
  # clang-tidy ignores a check name it does not know, so one renamed or gone
  # in its version would drop out of .clang-tidy's list unseen.
  local named enabled unknown
  named=$(sed -n '/^Checks: >/,/^[A-Za-z]/s/^ *\([a-z][a-z0-9.-]*\),\{0,1\}$/\1/p' .clang-tidy |
    LC_ALL=C sort)
  enabled=$(clang-tidy --list-checks | sed -n 's/^    //p' | LC_ALL=C sort)
  [[ -n $named ]] || fail ".clang-tidy names no check"
  unknown=$(LC_ALL=C comm -23 <(echo "$named") <(echo "$enabled"))
  [[ -z $unknown ]] || fail "$(clang-tidy --version | grep -m 1 version) does not run these checks" \
    "that .clang-tidy names: $unknown"
  tracked 'app/*.cpp' 'platform/*.cpp' ':(exclude)platform/src/windows'
  clang-tidy -p build/debug --quiet "${files[@]}"
  # clang's MinGW-w64 target finds MinGW-w64's C headers but not the C++
  # library of Debian's posix-threads g++: the folders that compiler reports
  # searching.
  local -a windows_arguments=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
  local folder
  while read -r folder; do
    windows_arguments+=("--extra-arg=-isystem$(realpath "$folder")")
  done < <(LC_ALL=C x86_64-w64-mingw32-g++-posix -E -x c++ -v /dev/null 2>&1 >/dev/null |
    sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
  ((${#windows_arguments[@]} > 2)) || fail "MinGW-w64's g++ reports no C++ header folder"
  tracked 'platform/src/windows/*.cpp'
  clang-tidy -p build/windows --quiet "${windows_arguments[@]}" "${files[@]}"
}

step_install() {
  cmake --install build/release --prefix "$scratch/prefix" --strip
  [[ $("$scratch/prefix/bin/fifteen") == $'15\n15' ]] || fail "the installed program is wrong"
}

# The package workflow checks the packages; the programs it built, before
# stripping, must also be those of the run, windows and arm64 workflows.
step_packages() {
  checked cmake --workflow --preset package
  # Every program the package tree built: its own (release's), and one in
  # the folder of each cross-built tree, named as that workflow's tree is.
  local program workflow_program compared=0
  for program in build/package/app/fifteen build/package/*/app/fifteen{,.exe}; do
    [[ -e $program ]] || continue
    workflow_program=${program/#build\/package\/app\//build/release/app/}
    workflow_program=${workflow_program/#build\/package\//build/}
    cmp "$program" "$workflow_program" ||
      fail "$program is not $workflow_program, its workflow's program"
    compared=$((compared + 1))
  done
  ((compared == 3)) || fail "the package tree holds $compared programs, not the three"
  cat build/packages/SHA256SUMS
}

# Time stamps come from CHANGELOG.md, not from git, so sources without .git
# build the same packages; and every entry of every package is root's, so
# any user does: the source archive's packages are built by another user
# than the clone's, where the run is root's and can start one (nobody).
step_source-archive() {
  local archive=$scratch/archive
  mkdir "$archive"
  git archive HEAD | tar -x -C "$archive"
  if ((EUID == 0)); then
    chmod a+x "$scratch"
    chown -R 65534:65534 "$archive"
    cmake_as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$archive")
  fi
  (cd "$archive" && checked cmake --workflow --preset package >"$scratch/archive.log") ||
    { tail -n 50 "$scratch/archive.log"; fail "the packages could not be built from git archive"; }
  cmake_as=()
  if ((EUID == 0)); then
    [[ $(stat -c %u "$archive/build/packages/SHA256SUMS") == 65534 ]] ||
      fail "the packages from git archive were not built by another user than root"
  fi
  diff "$archive/build/packages/SHA256SUMS" build/packages/SHA256SUMS ||
    fail "the packages from git archive, built by another user, differ from the clone's"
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
  local built='build/packages/* build/package/app/fifteen build/package/windows/app/fifteen.exe'
  built+=' build/package/arm64/app/fifteen'
  local store=$scratch/reprotest-store
  (cd "$scratch/reprotest" &&
    reprotest --vary=-user_group --store-dir "$store" -c 'cmake --workflow --preset package' . \
      "$built") >"$scratch/reprotest.log" 2>&1 ||
    { tail -n 400 "$scratch/reprotest.log"; fail "reprotest"; }
  sed -n '/^Reproduction successful/,$p' "$scratch/reprotest.log"
  diff "$store/control/source-root/build/packages/SHA256SUMS" build/packages/SHA256SUMS ||
    fail "the packages reprotest built differ from the packages step's"
}

# Built, not run: their figures are no pass or fail. The start-up budget is.
step_bench() {
  checked cmake --preset bench
  checked cmake --build --preset bench
  checked ctest --preset bench
}

# A fresh Debian 13 root, made with debootstrap from the archive this
# machine's apt uses, where the README's first command runs as written, and
# then the steps below, on a clone, as CI runs them (CI=true), side by side.
# It works only in the root and in files of its own, so it runs beside the
# other steps.
debian13_steps=(formatting shellcheck tests libcxx run release-cases windows arm64 static-analysis
  packages)
debian13_root=$scratch/debian13

step_debian13() {
  ((EUID == 0)) || skip "only root can make a Debian 13 root (debootstrap) and enter it (chroot)"
  local mirror readme_run tests
  echo "Making the root with debootstrap (at $SECONDS s)"
  # apt's own placeholder, which apt-get expands.
  # shellcheck disable=SC2016
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
    grep -v -- '-security' | head -n 1 || true)
  at_end+=(unmount_root)
  debootstrap --variant=minbase trixie "$debian13_root" ${mirror:+"$mirror"} \
    >"$scratch/debootstrap.log" 2>&1 || { tail -n 30 "$scratch/debootstrap.log"; fail "debootstrap"; }
  cp /etc/resolv.conf "$debian13_root/etc/resolv.conf"
  # The root is thrown away at the end, so dpkg need not sync each file it
  # unpacks to disk, nor man-db index the manual pages at every install.
  echo force-unsafe-io >"$debian13_root/etc/dpkg/dpkg.cfg.d/unsafe-io"
  echo 'man-db man-db/auto-update boolean false' | chroot "$debian13_root" debconf-set-selections
  mount -t proc proc "$debian13_root/proc"
  mount --rbind /dev "$debian13_root/dev" && mount --make-rslave "$debian13_root/dev"
  mount --rbind /sys "$debian13_root/sys" && mount --make-rslave "$debian13_root/sys"
  git clone -q . "$debian13_root/srv/fifteen"
  echo "The README's first command in the root (at $SECONDS s)"
  readme_run=$(grep -m 1 '^apt-get update && apt-get install -y .*--preset run$' README.md) ||
    fail "the README gives no command that builds and runs the program"
  chroot "$debian13_root" bash -c "cd /srv/fifteen && $readme_run" 2>&1 | tee "$log" ||
    fail "the README's first command ended with status ${PIPESTATUS[0]}"
  [[ $'\n'$(<"$log")$'\n' == *$'\n15\n15\n'* ]] ||
    fail "the README's first command did not print 15 and 15"
  echo "The steps in the root (at $SECONDS s)"
  if ! chroot "$debian13_root" env CI=true bash /srv/fifteen/.ci/run "${debian13_steps[@]}" 2>&1 |
    tee "$log"; then
    tests=$(failed_tests "$log")
    [[ -n $tests ]] || fail "in the root, $(grep -m 1 '^FAILED: ' "$log" || echo ".ci/run failed")"
    fail "in the root, these steps failed: ${tests//$'\n'/, }"
  fi
}

# Ends what still runs in the root (a Wine server would keep it busy), and
# unmounts all that was mounted into it; the scratch folder, and the root in
# it, go only once nothing is mounted inside, or the machine's /dev would go
# with it.
unmount_root() {
  local process point mounted
  for process in /proc/[0-9]*; do
    if [[ $(readlink "$process/root" 2>/dev/null) == "$debian13_root" ]]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  for point in proc dev sys; do
    if mountpoint -q "$debian13_root/$point" 2>/dev/null; then
      umount -R "$debian13_root/$point"
    fi
  done
  mounted=$(awk -v root="$debian13_root/" 'index($2, root) == 1 { print $2 }' /proc/mounts)
  if [[ -n $mounted ]]; then
    printf 'Left %s in place: these are still mounted inside it:\n%s\n' "$scratch" "$mounted" >&2
    scratch_kept=1
  fi
}

"step_$step"
