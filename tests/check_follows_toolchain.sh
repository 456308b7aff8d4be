#!/usr/bin/env bash
# A build tree follows its toolchain (cmake/modules/toolchain_stamp.cmake): a tree of
# the release preset, built and built again with nothing changed, links
# nothing the second time; when dpkg reports another version of musl-dev
# (a dpkg-query first on PATH that says so, as an upgrade would), the next
# build links the program again, and so does the one after, once the version
# is back.
#
#   check_follows_toolchain.sh SOURCE WORK
set -euo pipefail

check_name=follows_toolchain
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need cmake ninja dpkg-query sed grep
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work/upgraded"
tree=$work/tree

cmake --preset release -S "$source" -B "$tree" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  fail "the release preset did not configure: $(tail -n 20 "$work/configure.log")"
build() {
  cmake --build "$tree" --target fifteen >"$work/build.log" 2>&1 ||
    fail "the build failed: $(tail -n 20 "$work/build.log")"
}
linked() {
  grep -q 'Linking CXX executable app/fifteen' "$work/build.log"
}

build
grep -q '^musl-dev ' "$tree/toolchain.stamp" ||
  fail "the stamp does not hold the C library's version: $(cat "$tree/toolchain.stamp")"
build
! linked || fail "a build with nothing changed linked the program again"

cat >"$work/upgraded/dpkg-query" <<'SCRIPT'
#!/bin/sh
/usr/bin/dpkg-query "$@" | sed 's/^musl-dev .*/musl-dev 0.0-upgraded/'
SCRIPT
chmod +x "$work/upgraded/dpkg-query"
PATH=$work/upgraded:$PATH build
linked || fail "with musl-dev at another version, the program was not linked again"
build
linked || fail "with musl-dev's version back, the program was not linked again"
rm -rf "$work"
