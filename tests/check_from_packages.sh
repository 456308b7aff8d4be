#!/usr/bin/env bash
# Fails unless every one of a program's files of other projects comes from
# one of the Debian packages allowed (-a PACKAGE, or the list `toolchain` of
# a tree's toolchain-packages.cmake, -l LISTS), and the files named with -e
# are among them. The files are those given, and what the link maps given
# with -m show the linker took code from:
#   - a program linked with musl takes musl's C library (members of its
#     libc.a) and start-up files and GCC's libgcc, and nothing of glibc or
#     of a C++ library built against it;
#   - it is linked and stripped by the binary tools of the binutils its
#     toolchain file names, where CMake would take LLVM's if they are
#     installed, and the programs' bytes would then depend on whether they
#     are.
#
#   check_from_packages.sh [-l LISTS] [-a PACKAGE]... [-e NAME]... [-m MAP]... [FILE...]
set -euo pipefail

check_name=from_packages
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=debian_files.sh
source "$(dirname "$0")/debian_files.sh"
need dpkg-query realpath
allowed=() expected=() files=()
while getopts 'l:a:e:m:' option; do
  case $option in
    l) mapfile -t -O "${#allowed[@]}" allowed < <(listed_packages "$OPTARG" toolchain) ;;
    a) allowed+=("$OPTARG") ;;
    e) expected+=("$OPTARG") ;;
    m) mapfile -t -O "${#files[@]}" files < <(link_map_files "$OPTARG") ;;
    *) fail "no option $option" ;;
  esac
done
shift $((OPTIND - 1))
files+=("$@")
((${#files[@]} > 0)) || fail "there are no files to check"
((${#allowed[@]} > 0)) || fail "no package is allowed"

strays=()
while IFS=$'\t' read -r file owners; do
  if [[ -z $owners ]]; then
    strays+=("$file, of no Debian package")
    continue
  fi
  others=()
  for owner in ${owners//,/ }; do
    [[ " ${allowed[*]} " == *" $owner "* ]] || others+=("$owner")
  done
  ((${#others[@]} == 0)) || strays+=("$file, of ${others[*]}")
done < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort -u | packages_of_files)
for name in "${expected[@]}"; do
  [[ " ${files[*]##*/} " == *" $name "* ]] || strays+=("no $name at all")
done
if ((${#strays[@]} > 0)); then
  fail "the program is made with files from outside ${allowed[*]}:"$'\n'"$(printf '  %s\n' "${strays[@]}")"
fi
echo "made with:"
printf '  %s\n' "${files[@]}" | LC_ALL=C sort -u
