# shellcheck shell=bash
# Which files a program is made from, and which Debian package holds each:
# what check_from_packages.sh and check_toolchain_named.sh share. They
# source harness.sh first.

# The files a GNU ld link map shows the linker took code from, one a line,
# each once. A map is read by its structure, not its headings, which ld
# writes in the builder's language: each archive member it took begins a
# line, "/path/lib.a(member.o)", and each object it loaded by its path is a
# line "LOAD /path/file.o".
link_map_files() {
  grep -E '^(/[^ ()]+\.a\(|LOAD /.+\.o$)' "$1" | sed -E 's/^LOAD //; s/\(.*$//' | LC_ALL=C sort -u
}

# For each file named on standard input, a line "FILE<TAB>PACKAGES": the
# Debian packages that hold it, ", " between them, without their
# architectures; none for a file of no package. The file's bytes are at its
# real path, which dpkg knows by the path it installed it at: on a merged
# /usr the real one (/usr/lib/...) or the one before the merge (/lib/...);
# failing those, by the path given (a link the package holds). One
# dpkg-query asks for all of them.
packages_of_files() {
  local -a files real
  mapfile -t files
  ((${#files[@]} > 0)) || return 0
  mapfile -t real < <(realpath -m -- "${files[@]}")
  local -a paths=()
  local i
  for i in "${!files[@]}"; do
    paths+=("${real[i]}" "${files[i]}" "${real[i]#/usr}")
  done
  local -A owner_of=()
  local line
  while IFS= read -r line; do
    owner_of[${line#*: }]=${line%%: /*}
  done < <(dpkg-query -S "${paths[@]}" 2>/dev/null | grep -v '^diversion by ' || true)
  local owner path
  for i in "${!files[@]}"; do
    owner=
    for path in "${real[i]}" "${real[i]#/usr}" "${files[i]}"; do
      [[ -n $owner ]] || owner=${owner_of[$path]:-}
    done
    printf '%s\t%s\n' "${files[i]}" "$owner"
  done | awk -F '\t' -v OFS='\t' '{ gsub(/:[a-z0-9]+/, "", $2); print }'
}

# The list NAME (toolchain, contained, runtimes, packaging) of a tree's
# toolchain-packages.cmake, LISTS, an element a line, as CMake reads it; and
# its packages so, without their architectures.
#   listed LISTS NAME
listed() {
  cmake -DLISTS="$1" -DNAME="$2" -P "$(dirname "${BASH_SOURCE[0]}")/listed.cmake"
}
listed_packages() {
  listed "$@" | sed 's/:[a-z0-9]*$//'
}
