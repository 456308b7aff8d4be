#!/usr/bin/env bash
# Checks one of the packages the package workflow wrote, unpacked without
# installing it: what it holds, each file's mode, the program inside (run,
# under an emulator for another processor) and the documents beside it.
#
#   check_package.sh checksums DIRECTORY
#   check_package.sh tarball PACKAGE SOURCE [EMULATOR]
#   check_package.sh deb PACKAGE SOURCE ARCHITECTURE [EMULATOR]
#   check_package.sh zip PACKAGE SOURCE WINE WINESERVER
#   check_package.sh record DIRECTORY CHECK_SCRIPT TOOLCHAIN_LISTS...
#
# SOURCE is the source tree the package was built from. In the environment:
# RELEASE_VERSION, RELEASE_DATE and RELEASE_EPOCH, the newest release's
# version, its date (YYYY-MM-DD) and its midnight UTC in seconds, which
# every time stamp in a package must be; and MANUAL_PAGE, the manual page
# the build made, which the packages carry.
set -euo pipefail

check_name=$1
shift
# shellcheck source=../harness.sh
source "$(dirname "$0")/../harness.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '15\n15\n' >"$work/expected"

# The package named $1 must exist: it is made by the package steps before
# the tests (cmake --workflow --preset package).
package_exists() {
  [[ -f $1 ]] || fail "there is no $1: the package workflow makes it before these checks"
}

# Fails unless the command writes exactly the two lines and ends with 0.
writes_fifteen_twice() {
  local status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  ((status == 0)) || fail "$*: exit status $status; standard error: [$(head -c 500 "$work/err")]"
  cmp -s "$work/out" "$work/expected" ||
    fail "$* wrote [$(od -An -tx1 "$work/out")], not the two lines"
}

# Fails unless the package's entries, one "MODE PATH" a line in any order,
# are exactly those tests/package/contents gives under the heading KIND.
holds_exactly() {
  local listing=$1 kind=$2
  awk -v heading="[$kind]" '/^\[/ { in_kind = ($0 == heading); next }
    in_kind && NF { print }' "$(dirname "$0")/contents" >"$work/contents"
  [[ -s $work/contents ]] || fail "tests/package/contents has nothing under [$kind]"
  diff <(LC_ALL=C sort "$listing") <(LC_ALL=C sort "$work/contents") >"$work/difference" ||
    fail "$package does not hold what it should (< holds, > should):"$'\n'"$(cat "$work/difference")"
}

# Fails unless the Linux program is stripped.
stripped() {
  need readelf
  if readelf -S "$1" | grep -q '\.symtab'; then
    fail "$1 is not stripped"
  fi
}

# Fails unless every entry of the tar archive on standard input is dated at
# the release's midnight, UTC. $1 names the archive.
dated_release() {
  local dates
  dates=$(tar --utc --full-time -tv | awk '{ print $4, $5 }' | sort -u)
  [[ $dates == "$RELEASE_DATE 00:00:00" ]] ||
    fail "$1: its entries are dated [$dates], not the release's $RELEASE_DATE 00:00:00"
}

same_as_source() {
  cmp -s "$1" "$source/$2" || fail "$package: ${1#"$work"/} is not $2 as it stands in the source"
}

# The manual page is the one the build made, whose title names the release
# and its date.
manual_page_as_built() {
  cmp -s "$1" "$MANUAL_PAGE" || fail "$package: ${1#"$work"/} is not the page the build made"
  grep -q -x -F ".TH FIFTEEN 1 $RELEASE_DATE \"fifteen $RELEASE_VERSION\" \"User Commands\"" "$1" ||
    fail "$package: the manual page's title does not name fifteen $RELEASE_VERSION of $RELEASE_DATE"
}

# SHA256SUMS lists exactly the packages beside it, in name order, with their
# sums.
checksums() {
  need sha256sum sed find sort
  local directory=$1
  [[ -f $directory/SHA256SUMS ]] || fail "there is no $directory/SHA256SUMS"
  (cd "$directory" && sha256sum --quiet -c SHA256SUMS) || fail "a package's sum is not its own"
  diff <(sed 's/^[0-9a-f]*  //' "$directory/SHA256SUMS") \
    <(find "$directory" -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort) ||
    fail "SHA256SUMS does not list exactly the packages beside it, in name order"
}

# Fails unless every licence that a Files paragraph of the Debian copyright
# file names ("Expat and (Apache-2.0 with LLVM-exception or BSL-1.0)") has a
# stand-alone License paragraph with its text, as the format asks, and no
# licence is given that no paragraph names.
licences_given() {
  local copyright=$1 named given
  named=$(awk '/^Files:/ { files = 1 } /^$/ { files = 0 }
    files && sub(/^License: /, "") { print }' "$copyright" |
    sed -e 's/[()]//g' -e 's/ and /\n/g' -e 's/ or /\n/g' | LC_ALL=C sort -u)
  given=$(awk '/^$/ { start = 1; next } start && sub(/^License: /, "") { print } { start = 0 }' \
    "$copyright" | LC_ALL=C sort -u)
  [[ -n $named && $named == "$given" ]] ||
    fail "$package: its copyright file names the licences [$named] but gives [$given]"
}

# Fails unless each member of the .deb, an ar archive, has the mode and time
# dpkg-deb would give it: rw-r--r--, and the release's date. Each member's
# 60-byte header holds its time in 12 bytes at offset 16, its mode in 8 at
# 40 and its size in 10 at 48; the member's bytes follow, padded to an even
# count.
ar_members_as_dpkg_writes() {
  need dd stat
  local deb=$1 offset=8 end header name mtime mode size epoch=$RELEASE_EPOCH
  end=$(stat -c %s "$deb")
  while ((offset < end)); do
    header=$(dd if="$deb" bs=1 skip="$offset" count=60 status=none)
    read -r name <<<"${header:0:16}"
    read -r mtime <<<"${header:16:12}"
    read -r mode <<<"${header:40:8}"
    read -r size <<<"${header:48:10}"
    [[ $mode == 100644 && $mtime == "$epoch" ]] ||
      fail "$deb: its member $name has mode $mode and time $mtime, not 100644 and $epoch"
    offset=$((offset + 60 + size + size % 2))
  done
}

tarball() {
  package=$1 source=$2
  local emulator=("${@:3}")
  need tar gzip awk
  package_exists "$package"
  local top
  top=$(basename "$package" .tar.gz)
  tar --numeric-owner -tvzf "$package" | awk -v top="$top/" 'index($NF, top) == 1 {
    print $1, substr($NF, length(top) + 1) }' >"$work/listing"
  holds_exactly "$work/listing" tarball
  [[ $(tar --numeric-owner -tvzf "$package" | awk '{ print $2 }' | sort -u) == 0/0 ]] ||
    fail "$package: not every entry is owned by root (0/0)"
  gzip -dc "$package" | dated_release "$package"
  tar -xzf "$package" -C "$work"
  writes_fifteen_twice "${emulator[@]}" "$work/$top/bin/fifteen"
  stripped "$work/$top/bin/fifteen"
  same_as_source "$work/$top/share/doc/fifteen/LICENSE" LICENSE
  same_as_source "$work/$top/share/doc/fifteen/CHANGELOG.md" CHANGELOG.md
  same_as_source "$work/$top/share/doc/fifteen/README.md" README.md
  same_as_source "$work/$top/share/doc/fifteen/THIRD-PARTY-NOTICES" THIRD-PARTY-NOTICES
  manual_page_as_built "$work/$top/share/man/man1/fifteen.1"
}

# A .deb: owned by root throughout, depending on nothing, for its
# architecture, its changelog the releases in Debian's form up to the
# package's version, and passing lintian.
deb() {
  package=$1 source=$2
  local architecture=$3
  local emulator=("${@:4}")
  need dpkg-deb gzip awk lintian
  package_exists "$package"
  dpkg-deb -c "$package" | awk '{ print $1, $2, $NF }' >"$work/listing"
  holds_exactly "$work/listing" deb
  [[ -z $(dpkg-deb -f "$package" Depends) ]] || fail "$package depends on other packages"
  [[ $(dpkg-deb -f "$package" Section) == utils ]] || fail "$package is not in the section utils"
  ar_members_as_dpkg_writes "$package"
  dpkg-deb --ctrl-tarfile "$package" | dated_release "$package's control.tar"
  dpkg-deb --fsys-tarfile "$package" | dated_release "$package's data.tar"
  [[ $(dpkg-deb -f "$package" Architecture) == "$architecture" ]] ||
    fail "$package is not for $architecture"
  dpkg-deb -x "$package" "$work/root"
  local documents=$work/root/usr/share/doc/fifteen
  writes_fifteen_twice "${emulator[@]}" "$work/root/usr/bin/fifteen"
  stripped "$work/root/usr/bin/fifteen"
  same_as_source "$documents/README.md" README.md
  grep -q 'Permission is hereby granted' "$documents/copyright" ||
    fail "$package: its copyright file does not hold the licence"
  licences_given "$documents/copyright"
  # Built-Using names exactly the source packages whose code the static
  # program contains, each with its version: Dragonbox, libc++'s headers
  # (LLVM's) and musl.
  local built_using
  built_using=$(dpkg-deb -f "$package" Built-Using)
  [[ $built_using =~ ^dragonbox\ \(=\ [^\)]+\),\ llvm-toolchain-[0-9]+\ \(=\ [^\)]+\),\ musl\ \(=\ [^\)]+\)$ ]] ||
    fail "$package: Built-Using does not name exactly the source packages its program" \
      "contains: $built_using"
  gzip -dc "$work/root/usr/share/man/man1/fifteen.1.gz" >"$work/fifteen.1"
  manual_page_as_built "$work/fifteen.1"
  # The changelog begins with the package's version: a release's, or that of
  # a tree with unreleased changes, which Debian marks UNRELEASED.
  local changelog version distribution=unstable
  changelog=$(gzip -dc "$documents/changelog.gz")
  version=$(dpkg-deb -f "$package" Version)
  [[ $version != *+unreleased.* ]] || distribution=UNRELEASED
  [[ $changelog == "fifteen ($version) $distribution; urgency=medium"* &&
    $changelog != *'[Unreleased]'* ]] ||
    fail "$package: its changelog does not begin with its version, $version ($distribution)"
  lintian --fail-on error,warning "$package" || fail "lintian finds fault with $package"
}

# The zip: the program runs under Wine, in a prefix of its own as on a
# machine that has seen no other build.
zip() {
  package=$1 source=$2
  local wine=$3 wineserver=$4
  need unzip zipinfo awk "$wine"
  package_exists "$package"
  local top
  top=$(basename "$package" .zip)
  zipinfo "$package" | awk -v top="$top/" 'index($NF, top) == 1 {
    print $1, substr($NF, length(top) + 1) }' >"$work/listing"
  holds_exactly "$work/listing" zip
  local dates
  dates=$(TZ=UTC0 zipinfo -T "$package" | awk -v top="$top/" 'index($NF, top) == 1 { print $7 }' |
    sort -u)
  [[ $dates == "${RELEASE_DATE//-/}.000000" ]] ||
    fail "$package: its entries are dated [$dates], not the release's $RELEASE_DATE 00:00:00"
  unzip -q "$package" -d "$work"
  # Wine makes the prefix at the first run, with messages of its own on
  # standard error, so only standard output and the status are the program's.
  export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
  writes_fifteen_twice "$wine" "$work/$top/fifteen.exe"
  "$wineserver" --kill || true
  same_as_source "$work/$top/LICENSE" LICENSE
  same_as_source "$work/$top/CHANGELOG.md" CHANGELOG.md
  same_as_source "$work/$top/README.md" README.md
  same_as_source "$work/$top/THIRD-PARTY-NOTICES" THIRD-PARTY-NOTICES
}

# The record of what built the packages, beside them: a .buildinfo as
# Debian's tools read it, with the sums of the five packages, naming each
# package of the toolchains of the program trees (TOOLCHAIN_LISTS) and of
# what makes the packages, and no runtime of the tools (check_buildinfo.py);
# this machine has what it names (CHECK_SCRIPT, the check the guide gives a
# rebuilder, finds no difference); and with the version of the first, a
# middle or the last package changed, or another build architecture, the
# check names what differs.
record() {
  need cmake sed grep head tail /usr/bin/python3
  local directory=$1 check=$2
  local -a records=("$directory"/*.buildinfo)
  [[ -f ${records[0]} && ${#records[@]} == 1 ]] ||
    fail "there is not exactly one record (*.buildinfo) in $directory"
  local record=${records[0]} output package named
  named=$(/usr/bin/python3 "$(dirname "$0")/check_buildinfo.py" "$record" "${@:3}") || exit 1
  output=$(cmake -DRECORD="$record" -P "$check" 2>&1) ||
    fail "the check finds this machine differs from the record it just wrote: $output"

  local first last
  first=$(head -n 1 <<<"$named" | sed 's/ .*//')
  last=$(tail -n 1 <<<"$named" | sed 's/ .*//')
  for package in "$first" musl-dev:arm64 "$last"; do
    sed "s/^ \($package\) (= [^)]*)/ \1 (= 0.0-recorded)/" "$record" >"$work/changed.buildinfo"
    if output=$(cmake -DRECORD="$work/changed.buildinfo" -P "$check" 2>&1) ||
      [[ $output != *"$package: the record has 0.0-recorded, this machine "* ]]; then
      fail "with $package's version changed in the record, the check does not name it: $output"
    fi
  done
  sed 's/^Build-Architecture: .*/Build-Architecture: recorded/' "$record" >"$work/changed.buildinfo"
  if output=$(cmake -DRECORD="$work/changed.buildinfo" -P "$check" 2>&1) ||
    [[ $output != *'the build architecture: the record has recorded'* ]]; then
    fail "with another build architecture in the record, the check does not name it: $output"
  fi
}

"$check_name" "$@"
