#!/usr/bin/env bash
# The checks of a tree that are no tests of the program's code: the source's
# formatting, shell scripts and static analysis, and the build's manual page,
# install and memory use.
#
#   tree_checks.sh formatting SOURCE
#   tree_checks.sh shell_scripts SOURCE
#   tree_checks.sh manual_page PAGE
#   tree_checks.sh clang_tidy SOURCE TREE [windows]
#   tree_checks.sh installed TREE PREFIX
#   tree_checks.sh memcheck --prints-fifteen PROGRAM
#   tree_checks.sh memcheck --unit-tests PROGRAM FILTER
set -euo pipefail

check_name=$1
shift
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"

# The files git tracks in SOURCE that match the patterns. A check over no
# files would pass on nothing, so none is a failure.
tracked() {
  local source=$1 list
  shift
  need git
  list=$(git -C "$source" ls-files -- "$@") || fail "$source is no git checkout"
  [[ -n $list ]] || fail "no tracked files match $*"
  mapfile -t files <<<"$list"
  files=("${files[@]/#/$source/}")
}

formatting() {
  need clang-format
  tracked "$1" '*.c' '*.cpp' '*.hpp'
  clang-format --dry-run --Werror "${files[@]}"
}

# Every shell script, with the files it sources (found from its own
# folder), checked at the linter's default level.
shell_scripts() {
  need shellcheck
  tracked "$1" '*.sh' .ci/run
  shellcheck --external-sources --source-path=SCRIPTDIR "${files[@]}"
}

manual_page() {
  need man
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings: $warnings"
}

# From the tree's compile commands. clang-tidy ignores a check name it does
# not know, so one renamed or gone in its version would drop out of
# .clang-tidy's list unseen.
clang_tidy() {
  need clang-tidy sed sort comm
  local source=$1 tree=$2 named enabled unknown arguments=()
  named=$(sed -n '/^Checks: >/,/^[A-Za-z]/s/^ *\([a-z][a-z0-9.-]*\),\{0,1\}$/\1/p' "$source/.clang-tidy" |
    sort)
  enabled=$(cd "$source" && clang-tidy --list-checks | sed -n 's/^    //p' | sort)
  [[ -n $named ]] || fail ".clang-tidy names no check"
  unknown=$(comm -23 <(echo "$named") <(echo "$enabled"))
  [[ -z $unknown ]] || fail "$(clang-tidy --version | grep -m 1 version) does not run these checks" \
    "that .clang-tidy names: $unknown"
  if [[ ${3:-} == windows ]]; then
    # clang's MinGW-w64 target finds MinGW-w64's C headers but not the C++
    # library of Debian's posix-threads g++: the folders that compiler
    # reports searching.
    need x86_64-w64-mingw32-g++-posix realpath
    arguments=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
    local folder
    while read -r folder; do
      arguments+=("--extra-arg=-isystem$(realpath "$folder")")
    done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v /dev/null 2>&1 >/dev/null |
      sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
    ((${#arguments[@]} > 2)) || fail "MinGW-w64's g++ reports no C++ header folder"
    tracked "$source" 'platform/src/windows/*.cpp'
  else
    tracked "$source" 'app/*.cpp' 'platform/*.cpp' ':(exclude)platform/src/windows'
  fi
  # Each file by a clang-tidy of its own, as many at once as there are cores.
  need xargs nproc
  printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$tree" --quiet "${arguments[@]}"
}

# The program the tree installs into PREFIX, run from there.
installed() {
  rm -rf "$2"
  cmake --install "$1" --prefix "$2" --strip >/dev/null
  [[ -x $2/bin/fifteen ]] || fail "$2/bin/fifteen was not installed"
  local wrote
  wrote=$("$2/bin/fifteen" | od -An -c | tr -s ' \n' ' ')
  [[ $wrote == " 1 5 \\n 1 5 \\n " ]] || fail "$2/bin/fifteen, the installed program, wrote [$wrote]"
}

# Under memcheck, which must find no error and no leak of any kind: the
# program, which must write its two lines as it does alone; or the unit
# tests that FILTER (GoogleTest's) selects, which must pass, and be at least
# one.
memcheck() {
  need valgrind
  local memcheck=(valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=all) output
  case $1 in
    --prints-fifteen)
      output=$("${memcheck[@]}" "$2") || fail "under memcheck, $2 failed or leaked"
      [[ $output == $'15\n15' ]] || fail "under memcheck, $2 did not write the two lines"
      ;;
    --unit-tests)
      output=$("${memcheck[@]}" "$2" --gtest_brief=1 --gtest_filter="$3" 2>&1) ||
        fail "under memcheck, $2 failed or leaked:"$'\n'"$output"
      [[ $output =~ $'\n'\[==========\]\ ([0-9]+)\ tests?\ from && ${BASH_REMATCH[1]} -gt 0 ]] ||
        fail "under memcheck, $2 ran no test of the filter $3:"$'\n'"$output"
      ;;
    *) fail "no mode $1" ;;
  esac
}

"$check_name" "$@"
