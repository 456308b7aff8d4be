#!/usr/bin/env bash
# Checks one of the packages the package workflow wrote, unpacked without
# installing it: what it holds, each file's mode, the program inside (run,
# under an emulator for another processor) and the documents beside it.
#
#   check_package.sh checksums DIRECTORY
#   check_package.sh tarball PACKAGE SOURCE [EMULATOR]
#   check_package.sh deb PACKAGE SOURCE ARCHITECTURE LISTS [EMULATOR]
#   check_package.sh zip PACKAGE SOURCE WINE WINESERVER
#   check_package.sh record DIRECTORY CHECK_SCRIPT TOOLCHAIN_LISTS...
#   check_package.sh altered_deb WHAT PACKAGE SOURCE ARCHITECTURE LISTS [EMULATOR]
#   check_package.sh altered_tarball PACKAGE SOURCE [EMULATOR]
#   check_package.sh stripped PROGRAM
#   check_package.sh later_release BUILD WINDOWS_TREE ARM64_TREE PACKAGES_SCRIPT NAME VERSION
#   check_package.sh altered_zip PACKAGE PROGRAM SOURCE WINE WINESERVER
#
# SOURCE is the source tree the package was built from, LISTS the
# toolchain-packages.cmake of its program's tree. In the environment:
# RELEASE_VERSION, RELEASE_DATE and RELEASE_EPOCH, the newest release's
# version, its date (YYYY-MM-DD) and its midnight UTC in seconds, which
# every time stamp in a package must be; and MANUAL_PAGE, the manual page
# the build made, which the packages carry.
set -euo pipefail

check_name=$1
shift
# shellcheck source=../harness.sh
source "$(dirname "$0")/../harness.sh"
# shellcheck source=../debian_files.sh
source "$(dirname "$0")/../debian_files.sh"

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

# Fails unless the program, Linux's or Windows', is stripped: an ELF file
# has no symbol table section, and a PE file's COFF header counts no
# symbols (it lies at the offset the DOS header gives at 0x3c, and its
# count of symbols 16 bytes in).
stripped() {
  need od readelf
  local program=$1 header symbols
  if [[ $(od -An -c -N2 "$program" | tr -d ' ') == MZ ]]; then
    header=$(od -An -tu4 -j 60 -N4 "$program" | tr -d ' ')
    symbols=$(od -An -tu4 -j $((header + 16)) -N4 "$program" | tr -d ' ')
    [[ $symbols == 0 ]] || fail "$program is not stripped: it has $symbols symbols"
  elif readelf -S "$program" | grep -q '\.symtab'; then
    fail "$program is not stripped: it has a symbol table"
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

# Fails unless everything in the package is dated at the release: each
# entry of a tarball or the zip, and each member of a .deb and each entry of
# its control and data archives.
dated_throughout() {
  local package=$1 top dates
  case $package in
    *.tar.gz) gzip -dc "$package" | dated_release "$package" ;;
    *.deb)
      ar_members_as_dpkg_writes "$package"
      dpkg-deb --ctrl-tarfile "$package" | dated_release "$package's control.tar"
      dpkg-deb --fsys-tarfile "$package" | dated_release "$package's data.tar"
      ;;
    *.zip)
      top=$(basename "$package" .zip)
      dates=$(TZ=UTC0 zipinfo -T "$package" |
        awk -v top="$top/" 'index($NF, top) == 1 { print $7 }' | sort -u)
      [[ $dates == "${RELEASE_DATE//-/}.000000" ]] ||
        fail "$package: its entries are dated [$dates], not the release's $RELEASE_DATE 00:00:00"
      ;;
    *) fail "$package is no package" ;;
  esac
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
  dated_throughout "$package"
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
  local architecture=$3 lists=$4
  local emulator=("${@:5}")
  # lintian reads the manual page with man.
  need dpkg-deb dpkg-query gzip awk lintian man
  package_exists "$package"
  dpkg-deb -c "$package" | awk '{ print $1, $2, $NF }' >"$work/listing"
  holds_exactly "$work/listing" deb
  [[ -z $(dpkg-deb -f "$package" Depends) ]] || fail "$package depends on other packages"
  [[ $(dpkg-deb -f "$package" Section) == utils ]] || fail "$package is not in the section utils"
  dated_throughout "$package"
  [[ $(dpkg-deb -f "$package" Architecture) == "$architecture" ]] ||
    fail "$package is not for $architecture"
  dpkg-deb -x "$package" "$work/root"
  dpkg-deb -e "$package" "$work/control"
  # Installed-Size as dpkg-gencontrol counts it over the unpacked tree: each
  # file's KiB, rounded up, and one for anything else (each folder, the top
  # one included).
  local counted
  counted=$(find "$work/root" -printf '%y %s\n' |
    awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
  [[ $(dpkg-deb -f "$package" Installed-Size) == "$counted" ]] ||
    fail "$package: its Installed-Size is $(dpkg-deb -f "$package" Installed-Size), not $counted"
  # md5sums, which debsums and dpkg --verify check an installed package by,
  # lists every file with its sum.
  [[ -f $work/control/md5sums ]] || fail "$package has no md5sums"
  diff <(sed 's/^[0-9a-f]\{32\}  //' "$work/control/md5sums" | LC_ALL=C sort) \
    <(cd "$work/root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/difference" ||
    fail "$package: md5sums does not list every file (< lists, > holds):"$'\n'"$(<"$work/difference")"
  (cd "$work/root" && md5sum --quiet -c "$work/control/md5sums") ||
    fail "$package: a file's sum is not as md5sums gives it"
  local documents=$work/root/usr/share/doc/fifteen
  writes_fifteen_twice "${emulator[@]}" "$work/root/usr/bin/fifteen"
  stripped "$work/root/usr/bin/fifteen"
  same_as_source "$documents/README.md" README.md
  grep -q 'Permission is hereby granted' "$documents/copyright" ||
    fail "$package: its copyright file does not hold the licence"
  licences_given "$documents/copyright"
  # Built-Using names exactly the source packages whose code the static
  # program contains, as its tree's list `contained` names them, each with
  # its installed version, in order.
  local built_using contained
  built_using=$(dpkg-deb -f "$package" Built-Using)
  # dpkg-query's own placeholders.
  # shellcheck disable=SC2016
  contained=$(listed "$lists" contained |
    xargs -r dpkg-query -W -f '${source:Package} (= ${source:Version})\n' | LC_ALL=C sort -u |
    paste -s -d ',' | sed 's/,/, /g')
  [[ -n $contained && $built_using == "$contained" ]] ||
    fail "$package: Built-Using does not name exactly the source packages its program" \
      "contains: $built_using, not $contained"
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
  # Every tag lintian knows, the pedantic ones too, but those the package's
  # own overrides answer.
  lintian --fail-on error,warning,info,pedantic --display-info --pedantic "$package" ||
    fail "lintian finds fault with $package"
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
  dated_throughout "$package"
  unzip -q "$package" -d "$work"
  # Wine makes the prefix at the first run, with messages of its own on
  # standard error, so only standard output and the status are the program's.
  export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
  writes_fifteen_twice "$wine" "$work/$top/fifteen.exe"
  "$wineserver" --kill || true
  stripped "$work/$top/fifteen.exe"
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
# rebuilder, finds no difference); and it names what makes the packages as
# this machine shows it, not as the lists say: the package of each tool
# cmake/package/packages.cmake runs and of the zlib that dpkg-deb links,
# which compresses each .deb (-Zgzip). Each check is handed what it must
# refuse: check_buildinfo.py a record that names a runtime of the tools,
# leaves out a package that can change a byte, names one at no exact
# version or out of order, or has a field, a sum or a size wrong; CHECK_SCRIPT a
# record with the version of the first, a middle or the last package
# changed, another build architecture, none at all, an empty one and one
# that names nothing.
record() {
  need cmake sed grep head tail ldd awk tar gzip zip dpkg-deb dpkg-query /usr/bin/python3
  local directory=$1 check=$2
  local lists=("${@:3}")
  local -a records=("$directory"/*.buildinfo)
  [[ -f ${records[0]} && ${#records[@]} == 1 ]] ||
    fail "there is not exactly one record (*.buildinfo) in $directory"
  local record=${records[0]} output package named change reason
  local buildinfo=(/usr/bin/python3 "$(dirname "$0")/check_buildinfo.py")
  named=$("${buildinfo[@]}" "$record" "$directory" "${lists[@]}") || exit 1
  output=$(cmake -DRECORD="$record" -P "$check" 2>&1) ||
    fail "the check finds this machine differs from the record it just wrote: $output"
  local tool makers=() file owners
  for tool in cmake tar gzip zip dpkg-deb; do
    makers+=("$(type -P "$tool")")
  done
  makers+=("$(ldd "$(type -P dpkg-deb)" | awk '$1 ~ /^libz\.so/ { print $3 }')")
  [[ -n ${makers[-1]} ]] || fail "dpkg-deb links no zlib"
  while IFS=$'\t' read -r file owners; do
    [[ -n $owners ]] || fail "$file, which makes the packages, is of no Debian package"
    for package in ${owners//,/ }; do
      grep -q "^$package " <<<"$named" ||
        fail "the record does not name $package, of $file, which makes the packages"
    done
  done < <(printf '%s\n' "${makers[@]}" | packages_of_files)

  for change in "add libc6 (= 2.36-9)" "add libstdc++6:arm64 (= 12.2.0-14)" \
    "add libzstd1 (= 1.5.4+dfsg2-5)" "drop gzip" "drop libgcc-[0-9]*-dev" \
    "drop binutils-x86-64-linux-gnu" "drop musl-dev:arm64"; do
    package=${change#* }
    if [[ $change == add* ]]; then
      sed "s/^Installed-Build-Depends:$/&\n $package,/" "$record" >"$work/changed.buildinfo"
      reason="names runtimes that only serve the tools: ['${package%% *}']"
    else
      sed "/^ $package (= /d" "$record" >"$work/changed.buildinfo"
      reason="does not name"
    fi
    if output=$("${buildinfo[@]}" "$work/changed.buildinfo" "$directory" "${lists[@]}" 2>&1) ||
      [[ $output != *"$reason"* ]]; then
      fail "a record with $change is not refused for it: $output"
    fi
  done

  # Records with a field, a sum or the order changed, each in a file of its
  # own, and what check_buildinfo.py must say of each.
  local edits=(
    "architecture|s/^Architecture: .*/Architecture: amd64/|its Architecture is amd64, not amd64 arm64"
    "version|s/^Version: .*/Version: 0.0.0/|its Version is 0.0.0, not"
    "source|s/^Source: .*/Source: other/|its Source is other, not"
    "binary|s/^Binary: .*/Binary: other/|its Binary is other, not"
    "inexact|s/^ \(cmake\) (= / \1 (>= /|Installed-Build-Depends names cmake with no one exact version"
  )
  local edit name script altered=()
  for edit in "${edits[@]}"; do
    IFS='|' read -r name script reason <<<"$edit"
    sed "$script" "$record" >"$work/$name.buildinfo"
    altered+=("$name|$reason")
  done
  # A sum with one digit changed, and the packages named in another order.
  awk '/^Checksums-Sha256:$/ { print; getline; digit = substr($1, 1, 1)
      $0 = " " (digit == "0" ? "1" : "0") substr($0, 3) } { print }' \
    "$record" >"$work/sum.buildinfo"
  awk '/^Installed-Build-Depends:$/ { print; listing = 1; next }
    listing && /^ / { sub(/,$/, ""); names[++count] = $0; next }
    { print }
    END { for (i = count; i > 0; i--) print names[i] (i > 1 ? "," : "") }' \
    "$record" >"$work/unsorted.buildinfo"
  awk '/^Checksums-Md5:$/ { print; getline; $2 = $2 + 1; $0 = " " $0 } { print }' \
    "$record" >"$work/size.buildinfo"
  altered+=("sum|has not the sum of the file beside the record"
    "size|has not the size of the file beside the record"
    "unsorted|Installed-Build-Depends is not sorted by name")
  for change in "${altered[@]}"; do
    if output=$("${buildinfo[@]}" "$work/${change%%|*}.buildinfo" "$directory" "${lists[@]}" 2>&1) ||
      [[ $output != *"${change#*|}"* ]]; then
      fail "the ${change%%|*} record is not refused, saying \"${change#*|}\": $output"
    fi
  done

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
  : >"$work/empty.buildinfo"
  sed '/^Installed-Build-Depends:/,$d' "$record" >"$work/nothing.buildinfo"
  for change in "changed:the build architecture: the record has recorded" \
    "absent:There is no record at" "empty:is not a record in the format of deb-buildinfo" \
    "nothing:names no package in Installed-Build-Depends"; do
    if output=$(cmake -DRECORD="$work/${change%%:*}.buildinfo" -P "$check" 2>&1) ||
      [[ $(tr -s ' \n' '  ' <<<"$output") != *"${change#*:}"* ]]; then
      fail "the check does not refuse the ${change%%:*} record, saying \"${change#*:}\": $output"
    fi
  done
}

# The deb check, handed the .deb PACKAGE rebuilt in a scratch folder with
# one thing changed (WHAT), must fail, naming it:
#   member_time       its ar members dated a day after the release
#   built_using_more  Built-Using with one source package more
#   built_using_less  Built-Using with one fewer
#   info_tag          a description that lintian tags at its info level
#                     (using-first-person-in-description)
#   pedantic_tag      one it tags at its pedantic level (odd-mark-in-description)
altered_deb() {
  local what=$1
  package=$2
  local rest=("${@:3}") epoch=$RELEASE_EPOCH reason
  need dpkg-deb sed find touch
  package_exists "$package"
  dpkg-deb -R "$package" "$work/tree"
  case $what in
    member_time)
      epoch=$((epoch + 86400))
      reason="has mode 100644 and time $epoch, not 100644 and $RELEASE_EPOCH"
      ;;
    built_using_more | built_using_less)
      reason="Built-Using does not name exactly the source packages"
      local edit='s/^\(Built-Using: \)[^,]*, /\1/'
      [[ $what == built_using_less ]] || edit='s/^Built-Using: .*/&, zlib (= 1:1.2.13.dfsg-1)/'
      sed -i "$edit" "$work/tree/DEBIAN/control"
      ;;
    info_tag | pedantic_tag)
      reason="lintian finds fault with"
      local edit='s/^\( always ends with exit status 0\)\./\1, as I wrote it./'
      [[ $what == info_tag ]] || edit='s/^\( always ends with exit status 0\)\. /\1 ,/'
      sed -i "$edit" "$work/tree/DEBIAN/control"
      ;;
    *) fail "no alteration $what" ;;
  esac
  find "$work/tree" -exec touch -h -d "@$RELEASE_EPOCH" {} +
  SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zgzip --build "$work/tree" \
    "$work/$(basename "$package")" >/dev/null
  refused "$reason" bash "$0" deb "$work/$(basename "$package")" "${rest[@]}"
}

# The tarball check, handed the tarball PACKAGE rebuilt with one entry dated
# a day after the release, must fail, naming the dates.
altered_tarball() {
  package=$1
  local rest=("${@:2}") top
  need tar gzip touch
  package_exists "$package"
  top=$(basename "$package" .tar.gz)
  mkdir "$work/tree"
  tar -xzf "$package" -C "$work/tree"
  touch -d "@$((RELEASE_EPOCH + 86400))" "$work/tree/$top/share/doc/fifteen/README.md"
  # The top folder's entries, as the package holds them, and not the folder.
  (cd "$work/tree" && tar -c --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    "$top"/*) | gzip -n >"$work/$top.tar.gz"
  refused "its entries are dated" bash "$0" tarball "$work/$top.tar.gz" "${rest[@]}"
}

# The zip check, handed the zip PACKAGE made again with PROGRAM (the
# build's own, before stripping) in place of its program, must fail, saying
# that program is not stripped.
altered_zip() {
  package=$1
  local program=$2 rest=("${@:3}") top
  need unzip zip touch
  package_exists "$package"
  top=$(basename "$package" .zip)
  mkdir "$work/tree"
  unzip -q "$package" -d "$work/tree"
  cp "$program" "$work/tree/$top/fifteen.exe"
  # Dated as packages.cmake dates the zip's entries: zip keeps local times.
  # (The command, not this script's check of the same name.)
  (cd "$work/tree" && export TZ=UTC0 && find . -exec touch -h -d "@$RELEASE_EPOCH" {} + &&
    command zip -q -X -D -9 -r "$work/$top.zip" "$top")
  refused "fifteen\.exe is not stripped" bash "$0" zip "$work/$top.zip" "${rest[@]}"
}

# A release dated after the day its packages are made gives packages dated
# at the release throughout, as a build after that day would: the packages
# of the tree BUILD made again by PACKAGES_SCRIPT in a scratch folder, for a
# release at midnight UTC on the first day of 2100.
later_release() {
  local build=$1 windows=$2 arm64=$3 script=$4 name=$5 version=$6 package
  need cmake dpkg-deb dpkg-query zipinfo tar gzip
  export RELEASE_EPOCH=4102444800 RELEASE_DATE=2100-01-01
  env -u SOURCE_DATE_EPOCH cmake -DDIRECTORY="$work/packages" -DBUILD="$build" -DWINDOWS="$windows" \
    -DARM64="$arm64" -DNAME="$name" -DVERSION="$version" -DEPOCH="$RELEASE_EPOCH" \
    -DSTAGE="$work/staged" -P "$script" \
    >"$work/log" 2>&1 || fail "the packages could not be made: $(tail -n 20 "$work/log")"
  local dated=0
  for package in "$work"/packages/*; do
    [[ $package == *.buildinfo || $package == */SHA256SUMS ]] && continue
    dated_throughout "$package"
    dated=$((dated + 1))
  done
  ((dated == 5)) || fail "the later release gave $dated packages, not the five"
}

"$check_name" "$@"
