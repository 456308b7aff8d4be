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
# (the C and C++ runtimes, and the libraries for what these builds do not
# ask of the tools: compressed sections, line editing, terminals, XML and
# Unicode, clang's constraint solver and interpreter, ld's package notes),
# are passed over.
#
#   check_toolchain_named.sh LISTS SOURCE TREE MAP COMPILER [PROGRAM...] -- TOOL...
set -euo pipefail

check_name=toolchain_named
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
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
runtimes='^(libc6|libstdc\+\+6|libgcc-s1|zlib1g|libzstd1|liblzma5|libbsd0|libmd0|libedit2|libtinfo6|libxml2(-[0-9]+)?|libicu[0-9]+|libz3-[0-9]+|libffi[0-9]+|libjansson4)(:[a-z0-9]+)?$'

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
  ours && /^    \// { print $1 }' >>"$work/files"
[[ -s $work/files ]] || fail "found no file"
grep -E '^(/[^ ()]+\.a\(|LOAD /.+\.o$)' "$map" | sed -E 's/^LOAD //; s/\(.*$//' >>"$work/files" ||
  fail "$map shows no file the link took"

# Each file's package, by the path dpkg installed it at: on a merged /usr the
# real path (/usr/lib/...) or the one before the merge (/lib/...). One
# dpkg-query for all of them.
declare -A candidates=()
while read -r file; do
  real=$(realpath "$file")
  [[ $real != "$source"/* && $real != "$tree"/* ]] || continue
  candidates[$file]="$real $file ${real#/usr}"
done < <(LC_ALL=C sort -u "$work/files")
((${#candidates[@]} > 0)) || fail "found no file of another project"
# shellcheck disable=SC2048,SC2086  # each entry is a list of paths
dpkg-query -S ${candidates[*]} 2>/dev/null | grep -v '^diversion by ' >"$work/found" || true
declare -A owner_of=()
while IFS= read -r line; do
  owner_of[${line#*: }]=${line%%: /*}
done <"$work/found"
: >"$work/owners"
for file in "${!candidates[@]}"; do
  owner=
  for path in ${candidates[$file]}; do
    owner=${owner_of[$path]:-$owner}
  done
  [[ -n $owner ]] || fail "$file is of no Debian package"
  echo "${owner//, /$'\n'}" >>"$work/owners"
done
owners=$(sed 's/:[a-z0-9]*$//' "$work/owners" | LC_ALL=C sort -u)
[[ -n $owners ]] || fail "found no package"
named=$(sed -n 's/^set(toolchain \(.*\))$/\1/p' "$lists" | tr ';' '\n' | sed 's/:[a-z0-9]*$//' |
  LC_ALL=C sort -u)
[[ -n $named ]] || fail "$lists names no toolchain"
unnamed=$(LC_ALL=C comm -23 <(echo "$owners") <(echo "$named") | grep -Ev "$runtimes" || true)
[[ -z $unnamed ]] ||
  fail "$lists does not name these packages, whose files make the program: ${unnamed//$'\n'/, }"
echo "made by files of: ${owners//$'\n'/ }"
