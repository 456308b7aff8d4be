# Compares this machine with the record of what built a release's packages
# (the .buildinfo beside its SHA256SUMS), before rebuilding them: names each
# package of its Installed-Build-Depends whose version here differs from the
# record's, or that is missing, and the build architecture if it differs,
# and fails if anything does. The packages can match the release's
# SHA256SUMS only where nothing does.
#   cmake -DRECORD=<fifteen_VERSION.buildinfo> -P check_record.cmake
if(NOT EXISTS "${RECORD}" OR IS_DIRECTORY "${RECORD}")
  message(FATAL_ERROR "There is no record at \"${RECORD}\"")
endif()
file(STRINGS ${RECORD} lines)
if(NOT lines MATCHES "(^|;)Format: 1\\.0(;|$)")
  message(FATAL_ERROR "${RECORD} is not a record of the format deb-buildinfo(5) describes: "
    "it has no line \"Format: 1.0\"")
endif()
# Each entry of the field is a line of its own, " PACKAGE[:ARCH] (= VERSION)",
# ended by a comma but for the last; the field ends where a line does not
# begin with a space.
set(recorded)
set(field "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9-]+):(.*)$")
    set(field ${CMAKE_MATCH_1})
    if(field STREQUAL "Build-Architecture")
      string(STRIP "${CMAKE_MATCH_2}" recorded_architecture)
    endif()
  elseif(field STREQUAL "Installed-Build-Depends")
    if(NOT line MATCHES "^ ([^ ]+) \\(= ([^)]+)\\),?$")
      message(FATAL_ERROR "${RECORD}: an entry of Installed-Build-Depends is not "
        "\"PACKAGE (= VERSION)\": \"${line}\"")
    endif()
    list(APPEND recorded ${CMAKE_MATCH_1})
    set(version_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT recorded)
  message(FATAL_ERROR "${RECORD} names no package in Installed-Build-Depends")
endif()

set(differences)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE here
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT here STREQUAL recorded_architecture)
  list(APPEND differences
    "the build architecture: the record has ${recorded_architecture}, this machine ${here}")
endif()
# A package installed for the machine's architecture is named without it.
execute_process(COMMAND dpkg-query -W -f "\${db:Status-Abbrev}\${binary:Package} \${Version}\\n"
  ${recorded} OUTPUT_VARIABLE installed ERROR_QUIET)
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
foreach(line IN LISTS installed)
  if(line MATCHES "^ii ([^ ]+) ([^ ]+)$")
    set(version ${CMAKE_MATCH_2})
    string(REGEX REPLACE ":${here}$" "" package ${CMAKE_MATCH_1})
    set(here_${package} ${version})
  endif()
endforeach()
foreach(package IN LISTS recorded)
  if(NOT DEFINED here_${package})
    list(APPEND differences "${package}: the record has ${version_of_${package}}, this machine none")
  elseif(NOT here_${package} STREQUAL version_of_${package})
    list(APPEND differences
      "${package}: the record has ${version_of_${package}}, this machine ${here_${package}}")
  endif()
endforeach()
if(differences)
  list(JOIN differences "\n  " differences)
  message(FATAL_ERROR "This machine's toolchain differs from ${RECORD}, so packages built here "
    "need not match the release's SHA256SUMS:\n  ${differences}")
endif()
list(LENGTH recorded count)
message("This machine has the ${count} packages of ${RECORD}, each at the recorded version.")
