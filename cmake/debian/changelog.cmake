# Writes CHANGELOG.md in the form of a Debian changelog, for a native
# package's /usr/share/doc/<package>/changelog.gz:
#   cmake -DSOURCE=CHANGELOG.md -DOUTPUT=<file> -DPACKAGE=<name> -DMAINTAINER=<who> -P changelog.cmake
# Each release in CHANGELOG.md is a heading "## VERSION (YYYY-MM-DD)"
# followed by items "- text", whose further lines are indented; the text
# before the first release is left out.
file(STRINGS ${SOURCE} lines)
set(text "")
set(entry_end "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    execute_process(COMMAND date -u -R -d ${CMAKE_MATCH_2}
      OUTPUT_VARIABLE day OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND text "${entry_end}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${MAINTAINER}  ${day}\n\n")
  elseif(entry_end STREQUAL "")
    # Before the first release.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${SOURCE}: a release holds items \"- text\" only, not: ${line}")
  endif()
endforeach()
if(entry_end STREQUAL "")
  message(FATAL_ERROR "${SOURCE} names no release")
endif()
file(WRITE ${OUTPUT} "${text}${entry_end}")
