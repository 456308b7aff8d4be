# Compares this machine with the record of what built a release's packages
# (the .buildinfo beside its SHA256SUMS), before rebuilding them: names each
# package whose version here differs from the record's, or that is missing,
# and the Debian release if it differs, and fails if anything does. The
# packages can match the release's SHA256SUMS only where nothing does.
#   cmake -DRECORD=<fifteen_VERSION.buildinfo> -P check_record.cmake
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "There is no record at \"${RECORD}\"")
endif()
file(STRINGS ${RECORD} lines)
set(recorded)
foreach(line IN LISTS lines)
  if(line MATCHES "^Build-Release: (.*)$")
    set(recorded_release "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ ([^ ]+) \\(= ([^)]+)\\),?$")
    list(APPEND recorded ${CMAKE_MATCH_1})
    set(version_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()
if(NOT recorded)
  message(FATAL_ERROR "${RECORD} names no package")
endif()

set(differences)
cmake_host_system_information(RESULT here QUERY DISTRIB_PRETTY_NAME)
if(NOT here STREQUAL recorded_release)
  list(APPEND differences "the release: the record has ${recorded_release}, this machine ${here}")
endif()
execute_process(COMMAND dpkg-query -W -f "\${Package} \${Version}\\n" ${recorded}
  OUTPUT_VARIABLE installed ERROR_QUIET)
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
foreach(line IN LISTS installed)
  # A package dpkg knows of but has not installed comes without a version.
  if(line MATCHES "^([^ ]+) ([^ ]+)$")
    set(here_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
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
