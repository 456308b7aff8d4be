#!/usr/bin/env bash
# Hands a check an input it exists to refuse, and passes only when the
# check fails saying why: its output matches REASON, an extended regular
# expression. The input is made in a scratch folder by MAKER and stands
# where the check's command says @BAD@; where it says @WORK@ stands an empty
# folder of the check's own, for what it writes:
#   file PATH                 PATH itself: a program of another kind
#   copy PATH                 a copy of PATH, as a program installed by hand
#                             would be: in no Debian package
#   padded OBJCOPY PROGRAM KIB  PROGRAM with KIB KiB more of loaded data, as
#                             a program that has grown would have
#   padded_pair OBJCOPY PROGRAM KIB  PROGRAM with twice KIB KiB more of
#                             loaded data, and at @BAD@.floor with KIB more:
#                             a program and a floor grown alike, as by a flag
#                             of the toolchain
#   symbols_only OBJCOPY PROGRAM  PROGRAM with no debugging sections but its
#                             symbol table, which only strip removes
#   for_arm PROGRAM           the ELF program PROGRAM marked as one for
#                             32-bit Arm (its e_machine, 2 bytes at 18)
#   map_with MAP LINE         the link map MAP with LINE more
#   edited FILE SCRIPT        FILE edited by the sed script SCRIPT
#   written TEXT              a file that holds TEXT
#   checkout PATH TEXT [FILE...]  a git checkout whose files are TEXT at PATH
#                             and a copy of each FILE at the top
#   copy_on_path TOOL         a copy of TOOL, first on PATH for the check
#   tree_installing PROGRAM OTHER  a build tree whose program is PROGRAM and
#                             whose install puts OTHER in its place, as an
#                             install rule gone wrong would
#   nothing                   nothing but the check's own command (@BAD@
#                             stands for /dev/null)
#
# A check that skips itself (status 77) for want of a tool skips the
# refusal too (harness.sh's refused).
#
#   refusals.sh REASON MAKER ARGUMENT... -- CHECK...
set -euo pipefail

check_name=refusal
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
reason=$1 maker=$2
shift 2
arguments=()
while (($# > 0)) && [[ $1 != -- ]]; do
  arguments+=("$1")
  shift
done
(($# > 1)) || fail "no check after --"
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes to $2 the program $1 with $3 KiB more of loaded data, by the
# objcopy $objcopy.
pad() {
  need head
  head -c $(($3 * 1024)) /dev/zero >"$work/padding"
  "$objcopy" --add-section .padding="$work/padding" \
    --set-section-flags .padding=alloc,load,contents,data "$1" "$2" ||
    fail "$objcopy could not pad $1"
}

case $maker in
  file) bad=${arguments[0]} ;;
  copy)
    bad=$work/$(basename "${arguments[0]}")
    cp -p "${arguments[0]}" "$bad"
    ;;
  padded)
    objcopy=${arguments[0]}
    bad=$work/$(basename "${arguments[1]}")
    pad "${arguments[1]}" "$bad" "${arguments[2]}"
    ;;
  padded_pair)
    objcopy=${arguments[0]}
    bad=$work/$(basename "${arguments[1]}")
    pad "${arguments[1]}" "$bad" $((2 * arguments[2]))
    pad "${arguments[1]}" "$bad.floor" "${arguments[2]}"
    ;;
  symbols_only)
    bad=$work/$(basename "${arguments[1]}")
    "${arguments[0]}" --strip-debug "${arguments[1]}" "$bad" ||
      fail "${arguments[0]} could not strip the debugging sections of ${arguments[1]}"
    ;;
  for_arm)
    need dd
    bad=$work/$(basename "${arguments[0]}")
    cp "${arguments[0]}" "$bad"
    printf '\x28\x00' | dd of="$bad" bs=1 seek=18 conv=notrunc status=none
    ;;
  map_with)
    bad=$work/$(basename "${arguments[0]}")
    cp "${arguments[0]}" "$bad"
    printf '%s\n' "${arguments[1]}" >>"$bad"
    ;;
  edited)
    need sed
    bad=$work/$(basename "${arguments[0]}")
    sed "${arguments[1]}" "${arguments[0]}" >"$bad"
    cmp -s "$bad" "${arguments[0]}" && fail "${arguments[1]} changes nothing in ${arguments[0]}"
    ;;
  written)
    bad=$work/written
    printf '%s\n' "${arguments[0]}" >"$bad"
    ;;
  checkout)
    need git
    bad=$work/checkout
    mkdir -p "$(dirname "$bad/${arguments[0]}")"
    printf '%s\n' "${arguments[1]}" >"$bad/${arguments[0]}"
    ((${#arguments[@]} < 3)) || cp "${arguments[@]:2}" "$bad/"
    { git -C "$bad" init -q && git -C "$bad" add -A; } || fail "could not make a git checkout in $bad"
    ;;
  copy_on_path)
    mkdir "$work/path"
    bad=$work/path/${arguments[0]}
    cp -p "$(type -P "${arguments[0]}")" "$bad" || fail "there is no ${arguments[0]} to copy"
    export PATH=$work/path:$PATH
    ;;
  tree_installing)
    bad=$work/tree
    mkdir -p "$bad/app"
    cp "${arguments[0]}" "$bad/app/fifteen"
    # CMake's own variable, which its install script expands.
    # shellcheck disable=SC2016
    printf 'file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE PROGRAM FILES "%s" RENAME fifteen)\n' \
      "${arguments[1]}" >"$bad/cmake_install.cmake"
    ;;
  nothing) bad=/dev/null ;;
  *) fail "no maker $maker" ;;
esac

mkdir "$work/check"
check=("${@//@BAD@/$bad}")
refused "$reason" "${check[@]//@WORK@/$work/check}"
