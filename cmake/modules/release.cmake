# The release this source is, from CHANGELOG.md, the one home of the
# version: its newest heading "## [X.Y.Z] - YYYY-MM-DD" is the release.
# Included before project(), which takes the version from it. Sets
#   FIFTEEN_VERSION          the newest release's version, X.Y.Z
#   FIFTEEN_RELEASE_DATE     its date, YYYY-MM-DD, also the manual page's
#   FIFTEEN_RELEASE_EPOCH    its midnight UTC in seconds: the time stamp of
#                            every file in the packages unless
#                            SOURCE_DATE_EPOCH is set, so that a clone and a
#                            source archive give the same bytes
#   FIFTEEN_UNRELEASED       the number of changes under "## [Unreleased]"
#   FIFTEEN_PACKAGE_VERSION  the packages' version: the release's, or for a
#                            tree with unreleased changes one that sorts
#                            after it and before the next (see below)
# and stops, saying which rule is broken, unless the newest release is
# dated after the one before it and there is one Unreleased section at most.
#
# Also run alone, for its tests, where it prints the five values:
#   cmake -DSOURCE=<tree> -P release.cmake
include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)
set(source ${CMAKE_SOURCE_DIR})
if(CMAKE_SCRIPT_MODE_FILE)
  # A relative SOURCE is of the folder the script runs in.
  get_filename_component(source "${SOURCE}" ABSOLUTE)
endif()

# Each release is a heading "## [VERSION] - YYYY-MM-DD", newest first; a
# version is three numbers, as project() and Semantic Versioning take it.
file(STRINGS ${source}/CHANGELOG.md releases REGEX "^## \\[[^]]*\\] - [0-9]+-[0-9]+-[0-9]+$")
if(NOT releases)
  message(FATAL_ERROR "CHANGELOG.md names no release (\"## [X.Y.Z] - YYYY-MM-DD\")")
endif()
list(GET releases 0 newest)
if(NOT newest MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9-]+)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest release, \"${newest}\", is not named by a "
    "version X.Y.Z of three numbers")
endif()
set(FIFTEEN_VERSION ${CMAKE_MATCH_1})
set(FIFTEEN_RELEASE_DATE ${CMAKE_MATCH_2})
fifteen_epoch_seconds(${FIFTEEN_RELEASE_DATE} FIFTEEN_RELEASE_EPOCH)

# Every time stamp in the packages is the release's date, so a release must
# be dated after the one before it: lintian rejects a Debian changelog whose
# newest entry is not (latest-changelog-entry-without-new-date), and two
# releases of one day would give their packages the same time stamps.
list(LENGTH releases count)
if(count GREATER 1)
  list(GET releases 1 previous)
  string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+$" previous_date "${previous}")
  fifteen_epoch_seconds(${previous_date} previous_epoch)
  if(NOT FIFTEEN_RELEASE_EPOCH GREATER previous_epoch)
    message(FATAL_ERROR "CHANGELOG.md: the newest release, \"${newest}\", is not dated after the "
      "one before it, \"${previous}\". Each release takes its own day: its date is every time "
      "stamp in its packages, and lintian rejects a Debian changelog whose newest entry is not "
      "newer (latest-changelog-entry-without-new-date).")
  endif()
endif()

# The changes under "## [Unreleased]", above the newest release: items "- ".
# There is one such section at most: the Debian changelog makes one entry of
# it (cmake/package/debian_changelog.cmake), and a second would be an entry without its
# trailer line, which lintian rejects.
file(STRINGS ${source}/CHANGELOG.md unreleased_headings REGEX "^## \\[Unreleased\\]")
list(LENGTH unreleased_headings count)
if(count GREATER 1)
  message(FATAL_ERROR "CHANGELOG.md has ${count} \"## [Unreleased]\" sections: the changes "
    "since the last release go under one, above it")
endif()
file(READ ${source}/CHANGELOG.md changelog)
string(FIND "\n${changelog}" "\n## " first)
string(SUBSTRING "\n${changelog}" ${first} -1 sections)
set(FIFTEEN_UNRELEASED 0)
if(sections MATCHES "^\n## \\[Unreleased\\][^\n]*(.*)$")
  string(REGEX REPLACE "\n## .*$" "" section "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "\n- " items "${section}")
  list(LENGTH items FIFTEEN_UNRELEASED)
endif()

# A tree with unreleased changes is not the release: its packages are
# X.Y.Z+unreleased.N.TREE, N its count of unreleased changes and TREE the
# first 12 hex digits of a SHA-256 over the names and contents of what the
# packages are made of: app/, platform/, cmake/, doc/, and the build files
# and documents at the top. dpkg sorts it after X.Y.Z and before any later
# release, later unreleased trees mostly after earlier ones (N grows). Two
# trees whose package inputs differ never share one; trees that differ only
# in what the packages are not made of (tests/, bench/, fuzz/, .ci/, the
# guides) do. It comes from the files alone, so a clone and a source archive
# agree; configuring again follows a change to any of them. The Debian
# changelog of such a tree begins with its changes under that version, with
# the distribution UNRELEASED, as Debian writes a snapshot; its time stamps
# are still the newest release's.
set(FIFTEEN_PACKAGE_VERSION ${FIFTEEN_VERSION})
set(tree_files)
if(FIFTEEN_UNRELEASED GREATER 0)
  # A file added there is found at the next build (not in a script, where
  # there is none).
  set(found_again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(found_again)
  endif()
  file(GLOB_RECURSE inputs ${found_again} LIST_DIRECTORIES false RELATIVE ${source}
    ${source}/app/* ${source}/platform/* ${source}/cmake/* ${source}/doc/*)
  list(APPEND inputs CMakeLists.txt CMakePresets.json README.md LICENSE THIRD-PARTY-NOTICES
    CHANGELOG.md)
  list(SORT inputs)
  set(manifest "")
  foreach(input IN LISTS inputs)
    file(SHA256 ${source}/${input} hash)
    string(APPEND manifest "${hash}  ${input}\n")
    list(APPEND tree_files ${source}/${input})
  endforeach()
  string(SHA256 tree "${manifest}")
  string(SUBSTRING ${tree} 0 12 tree)
  set(FIFTEEN_PACKAGE_VERSION ${FIFTEEN_VERSION}+unreleased.${FIFTEEN_UNRELEASED}.${tree})
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(value IN ITEMS VERSION RELEASE_DATE RELEASE_EPOCH UNRELEASED PACKAGE_VERSION)
    message("FIFTEEN_${value}=${FIFTEEN_${value}}")
  endforeach()
  return()
endif()
# Configuring reads these files, and the licence for the copyright file
# (doc/), so a change to any of them configures again at the next build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${source}/CHANGELOG.md ${source}/LICENSE ${tree_files})
