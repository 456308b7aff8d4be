# Writes CHANGELOG.md in the form of a Debian changelog, for a native
# package's /usr/share/doc/<package>/changelog.gz:
#   cmake -DSOURCE=CHANGELOG.md -DOUTPUT=<file> -DPACKAGE=<name> -DMAINTAINER=<who>
#         [-DUNRELEASED_VERSION=<version>] -P debian_changelog.cmake
# CHANGELOG.md is in Keep a Changelog's form: each release is a heading
# "## [VERSION] - YYYY-MM-DD", its changes are grouped under headings of
# its kinds of change, "### Added", "### Changed", "### Deprecated",
# "### Removed", "### Fixed" and "### Security" (a heading of another kind,
# anywhere, is refused), and each change is an item "- text" whose further
# lines are indented. An "## [Unreleased]" section is no
# release, and is left out, as are the text before the first release and
# link definitions ("[1.0.0]: <address>"); but a package built from a tree
# with unreleased changes is given UNRELEASED_VERSION, and its changelog
# begins with those changes under that version, as Debian writes a snapshot:
# distribution UNRELEASED, dated as the newest release (its time stamps).
include(${CMAKE_CURRENT_LIST_DIR}/../modules/dates.cmake)
file(STRINGS ${SOURCE} lines)
set(kinds "Added|Changed|Deprecated|Removed|Fixed|Security")
set(text "")
set(entry_end "")
set(in_release OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([0-9][^]]*)\\] - ([0-9]+-[0-9]+-[0-9]+)$")
    set(version ${CMAKE_MATCH_1})
    fifteen_rfc2822_date(${CMAKE_MATCH_2} day)
    if(entry_end STREQUAL "unreleased")
      set(entry_end "\n -- ${MAINTAINER}  ${day}\n\n")
    endif()
    string(APPEND text "${entry_end}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${MAINTAINER}  ${day}\n\n")
    set(in_release ON)
  elseif(line MATCHES "^## \\[Unreleased\\]" AND DEFINED UNRELEASED_VERSION)
    string(APPEND text "${PACKAGE} (${UNRELEASED_VERSION}) UNRELEASED; urgency=medium\n\n")
    set(entry_end "unreleased")  # its date is the next release's, below
    set(in_release ON)
  elseif(line MATCHES "^## ")
    set(in_release OFF)  # unreleased changes
  elseif(line MATCHES "^### " AND NOT line MATCHES "^### (${kinds})$")
    string(REPLACE "|" ", " kinds "${kinds}")
    message(FATAL_ERROR "${SOURCE}: a heading \"${line}\" of no kind of change (${kinds})")
  elseif(NOT in_release OR line STREQUAL "" OR line MATCHES "^\\[[^]]+\\]: ")
  elseif(line MATCHES "^### (.+)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}:\n")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "    - ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$")
    string(APPEND text "      ${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "${SOURCE}: a release holds headings \"### Kind\" and items \"- text\" "
      "only, not: ${line}")
  endif()
endforeach()
if(entry_end STREQUAL "" OR entry_end STREQUAL "unreleased")
  message(FATAL_ERROR "${SOURCE} names no release")
endif()
string(STRIP "${text}${entry_end}" text)
file(WRITE ${OUTPUT} "${text}\n")
