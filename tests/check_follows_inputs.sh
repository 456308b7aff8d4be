#!/usr/bin/env bash
# A configured tree follows the release's inputs without being configured
# again by hand: in a copy of the source with a changelog of its own, the
# next build after each change below gives the packages' version it must,
# read from the tree's Debian control file. From a release, an Unreleased
# section with a change, then another change, each count; an edit of a file every package ships (README.md), or a file
# added to a folder the packages are made of, gives another tree part; and
# the Unreleased heading made a release gives that release's version, and
# its manual page that version and date.
#
#   check_follows_inputs.sh SOURCE WORK
set -euo pipefail

check_name=follows_inputs
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need cmake ninja sed grep
source=$1 work=$2
rm -rf "$work"
mkdir -p "$work/source"
copy=$work/source tree=$work/tree
(cd "$source" && cp -r app platform cmake doc CMakeLists.txt CMakePresets.json README.md LICENSE \
  THIRD-PARTY-NOTICES "$copy")
cat >"$copy/CHANGELOG.md" <<'CHANGES'
# Changelog

## [1.0.0] - 2026-12-16

### Added

- A change.
CHANGES

cmake -S "$copy" -B "$tree" -G Ninja -DBUILD_TESTING=OFF >"$work/log" 2>&1 ||
  fail "the copy did not configure: $(tail -n 20 "$work/log")"
# The version after the next build.
version() {
  cmake --build "$tree" --target debian_documents >"$work/log" 2>&1 ||
    fail "the build failed: $(tail -n 20 "$work/log")"
  sed -n 's/^Version: //p' "$tree/doc/debian/control"
}
expect() {
  [[ $2 =~ ^$3$ ]] || fail "$1: the version is $2, not one of /$3/"
}
tree_part='[0-9a-f]{12}'

expect "the release" "$(version)" "1\.0\.0"
sed -i 's/^## \[1\.0\.0\]/## [Unreleased]\n\n### Fixed\n\n- One.\n\n&/' "$copy/CHANGELOG.md"
expect "an unreleased change" "$(version)" "1\.0\.0\+unreleased\.1\.$tree_part"
sed -i 's/^- One\.$/- One.\n- Two./' "$copy/CHANGELOG.md"
second=$(version)
expect "an unreleased change added" "$second" "1\.0\.0\+unreleased\.2\.$tree_part"
echo "A line more." >>"$copy/README.md"
third=$(version)
expect "README.md edited" "$third" "1\.0\.0\+unreleased\.2\.$tree_part"
[[ $third != "$second" ]] || fail "README.md edited: the version stayed $third"
echo "A file more." >"$copy/platform/added.txt"
fourth=$(version)
[[ $fourth != "$third" ]] || fail "a file added to platform/: the version stayed $fourth"
sed -i 's/^## \[Unreleased\]$/## [1.0.1] - 2026-12-17/' "$copy/CHANGELOG.md"
expect "the release made" "$(version)" "1\.0\.1"
grep -q -x -F '.TH FIFTEEN 1 2026-12-17 "fifteen 1.0.1" "User Commands"' "$tree/doc/fifteen.1" ||
  fail "the release made: the manual page's title is $(grep '^\.TH' "$tree/doc/fifteen.1")"
rm -rf "$work"
