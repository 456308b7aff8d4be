#!/usr/bin/env bash
# A configured tree follows the release's inputs without being configured
# again by hand: in a copy of the source with a changelog of its own, the
# next build after each change below gives the packages' version it must,
# read from the tree's Debian control file. From a release, an Unreleased
# section with a change, then another change, each count; an edit of a file
# every package ships (README.md), or a file added to a folder the packages
# are made of, gives another tree part; and the Unreleased heading made a
# release gives that release's version, and its manual page that version
# and date.
#
# With SCRIPT, a file of sed commands, the copy's release.cmake is edited by
# them first: so the check is handed a tree that does not follow an input,
# which it must refuse.
#
#   check_follows_inputs.sh SOURCE WORK [SCRIPT]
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
[[ -z ${3:-} ]] || sed -i -f "$3" "$copy/cmake/modules/release.cmake"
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

# Each change, as a command on the copy, what it is, and the version the
# next build must give: a pattern, and "new" if it must also differ from the
# version before it. One row a change, so that no change goes unchecked.
changes=(
  ":|the release|1\.0\.0|"
  "sed -i 's/^## \[1\.0\.0\]/## [Unreleased]\n\n### Fixed\n\n- One.\n\n&/' CHANGELOG.md|an unreleased change|1\.0\.0\+unreleased\.1\.$tree_part|new"
  "sed -i 's/^- One\.$/- One.\n- Two./' CHANGELOG.md|an unreleased change added|1\.0\.0\+unreleased\.2\.$tree_part|new"
  "echo 'A line more.' >>README.md|README.md edited|1\.0\.0\+unreleased\.2\.$tree_part|new"
  "echo 'A file more.' >platform/added.txt|a file added to platform/|1\.0\.0\+unreleased\.2\.$tree_part|new"
  "sed -i 's/^## \[Unreleased\]$/## [1.0.1] - 2026-12-17/' CHANGELOG.md|the release made|1\.0\.1|new"
)
before=
for change in "${changes[@]}"; do
  IFS='|' read -r command what pattern new <<<"$change"
  (cd "$copy" && eval "$command")
  now=$(version)
  expect "$what" "$now" "$pattern"
  [[ -z $new || $now != "$before" ]] || fail "$what: the version stayed $now"
  before=$now
done
grep -q -x -F '.TH FIFTEEN 1 2026-12-17 "fifteen 1.0.1" "User Commands"' "$tree/doc/fifteen.1" ||
  fail "the release made: the manual page's title is $(grep '^\.TH' "$tree/doc/fifteen.1")"
rm -rf "$work"
