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
file(READ ${RECORD} record)
if(NOT record MATCHES "^Format: 1\\.0\n" OR NOT record MATCHES "\nBuild-Architecture: ([^\n]+)\n")
  message(FATAL_ERROR "${RECORD} is not a record in the format of deb-buildinfo(5): it does not "
    "begin with \"Format: 1.0\", or has no Build-Architecture")
endif()
set(recorded_architecture ${CMAKE_MATCH_1})
# The field's entries, each on a line of its own: " PACKAGE[:ARCH] (= VERSION)",
# with a comma after each but the last.
if(NOT record MATCHES "\nInstalled-Build-Depends:\n(( [^ \n]+ \\(= [^)\n]+\\),?\n)+)")
  message(FATAL_ERROR "${RECORD} names no package in Installed-Build-Depends, as "
    "\" PACKAGE (= VERSION),\" a line")
endif()
string(REGEX MATCHALL " [^ \n]+ \\(= [^)\n]+\\)" entries "${CMAKE_MATCH_1}")
set(recorded)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^ ([^ ]+) \\(= (.+)\\)$" entry "${entry}")
  list(APPEND recorded ${CMAKE_MATCH_1})
  set(version_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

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
string(REGEX MATCHALL "ii [^ \n]+ [^\n]+" installed "${installed}")
foreach(line IN LISTS installed)
  string(REGEX MATCH "^ii ([^ ]+) (.+)$" line "${line}")
  set(version ${CMAKE_MATCH_2})
  string(REGEX REPLACE ":${here}$" "" package ${CMAKE_MATCH_1})
  set(here_${package} ${version})
endforeach()
foreach(package IN LISTS recorded)
  if(NOT DEFINED here_${package})
    set(here_${package} none)
  endif()
  if(NOT here_${package} STREQUAL version_of_${package})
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
