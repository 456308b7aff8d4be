#!/usr/bin/env bash
# The tree's toolchain list (toolchain-packages.cmake, which the record and
# Built-Using are made from) names every Debian package that holds a file
# the toolchain reads to make the program, as the tools themselves show it,
# not as the list says: the compiler driver and the programs it runs for it
# (PROGRAMS, as -print-prog-name names them), the linker and strip (TOOLS),
# the shared libraries each of those is linked with (ldd), the headers the
# program's objects were compiled from (ninja -t deps) and what the link
# took (the link map). Files of the source and build trees are the
# project's own. The tools' own runtimes, which make no byte of a program
# (the list `runtimes`, patterns the toolchain file names), are passed over.
# And the list of what the program contains (`contained`, which Built-Using
# and the notices are made from) names just the packages of those headers
# and of what the link took: the files the program is made of.
#
#   check_toolchain_named.sh LISTS SOURCE TREE MAP COMPILER [PROGRAM...] -- TOOL...
set -euo pipefail

check_name=toolchain_named
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=debian_files.sh
source "$(dirname "$0")/debian_files.sh"
need dpkg-query ldd ninja realpath
lists=$1 source=$(realpath "$2") tree=$(realpath "$3") map=$4 compiler=$5
shift 5
programs=()
while (($# > 0)) && [[ $1 != -- ]]; do
  programs+=("$1")
  shift
done
shift
tools=("$@")
runtimes=$(listed_packages "$lists" runtimes | paste -s -d '|')
[[ -n $runtimes ]] || fail "$lists names no runtime of the tools"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The binaries: the driver, what it runs and the tools, by their real paths.
binaries=("$(realpath "$(command -v "$compiler")")")
for program in "${programs[@]}"; do
  path=$("$compiler" -print-prog-name="$program")
  [[ $path == /* ]] || path=$(command -v "$path") || fail "$compiler runs no $program"
  binaries+=("$(realpath "$path")")
done
for tool in "${tools[@]}"; do
  binaries+=("$(realpath "$(command -v "$tool")")")
done
printf '%s\n' "${binaries[@]}" >"$work/files"
for binary in "${binaries[@]}"; do
  ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' >>"$work/files"
done
# The headers of the program's own objects, and what the link took.
ninja -C "$tree" -t deps | awk '/^[^ ].*: #deps/ { ours = ($1 ~ /(app|platform)\/CMakeFiles\//) }
  ours && /^    \// { print $1 }' >"$work/made"
[[ -s $work/made ]] || fail "ninja shows no header the program's objects were compiled from"
link_map_files "$map" >"$work/linked"
[[ -s $work/linked ]] || fail "$map shows no file the link took"
cat "$work/linked" >>"$work/made"
cat "$work/made" >>"$work/files"

# The packages of the files listed in FILE, one a line, each once; the
# project's own files are passed over.
owners_of() {
  local files real i file owners
  mapfile -t files < <(LC_ALL=C sort -u "$1")
  mapfile -t real < <(realpath -m -- "${files[@]}")
  while IFS=$'\t' read -r file owners; do
    [[ -n $owners ]] || fail "$file is of no Debian package"
    echo "${owners//, /$'\n'}"
  done < <(for i in "${!files[@]}"; do
    [[ ${real[i]} == "$source"/* || ${real[i]} == "$tree"/* ]] || echo "${files[i]}"
  done | packages_of_files) >"$work/owners"
  LC_ALL=C sort -u "$work/owners"
}
owners=$(owners_of "$work/files")
[[ -n $owners ]] || fail "found no package"
made_of=$(owners_of "$work/made")
contained=$(listed_packages "$lists" contained | LC_ALL=C sort -u)
[[ $made_of == "$contained" ]] ||
  fail "$lists says the program contains [${contained//$'\n'/ }], but its headers and what" \
    "its link took are of [${made_of//$'\n'/ }]"
named=$(listed_packages "$lists" toolchain | LC_ALL=C sort -u)
[[ -n $named ]] || fail "$lists names no toolchain"
unnamed=$(LC_ALL=C comm -23 <(echo "$owners") <(echo "$named") | grep -Ev "^($runtimes)$" || true)
[[ -z $unnamed ]] ||
  fail "$lists does not name these packages, whose files make the program: ${unnamed//$'\n'/, }"
echo "made by files of: ${owners//$'\n'/ }"
