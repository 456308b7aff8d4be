# Fails unless THIRD-PARTY-NOTICES names every Debian package the program
# contains parts of: those of the archives and objects its link map shows,
# and those of the headers its own sources were compiled with. A package is
# named on a "Debian packages:" line; the GCC version in a name (libgcc-12-dev,
# libgcc-14-dev) is no matter. Prints SKIP where dpkg-query is missing.
#   cmake -DNINJA=<ninja> -DBUILD=<build tree of the program>
#         -DNOTICES=<THIRD-PARTY-NOTICES> -DCOMPONENTS=<components.cmake> -P check_components.cmake
include(${COMPONENTS})
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message("SKIP: dpkg-query, which tells the Debian package of a file, is not installed")
  return()
endif()
fifteen_program_files(${NINJA} ${BUILD} files)
fifteen_debian_packages("${files}" packages)
if(NOT packages)
  message(FATAL_ERROR "No Debian package found among the parts of the program: ${files}")
endif()

# Without the version: libstdc++-12-dev-arm64-cross becomes libstdc++-dev-arm64-cross.
function(without_version name out)
  string(REGEX REPLACE "-[0-9]+(-|$)" "\\1" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

file(READ ${NOTICES} notices)
string(REGEX MATCHALL "Debian packages:[^\n]*(\n      [^\n]*)*" lines "${notices}")
string(REGEX MATCHALL "[a-z0-9][a-z0-9+.-]+" named "${lines}")
set(named_without_version)
foreach(name IN LISTS named)
  without_version(${name} name)
  list(APPEND named_without_version ${name})
endforeach()
set(missing)
foreach(package IN LISTS packages)
  without_version(${package} name)
  list(FIND named_without_version ${name} at)
  if(at EQUAL -1)
    list(APPEND missing ${package})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "The program contains parts of Debian packages that THIRD-PARTY-NOTICES "
    "does not name: ${missing} (it contains parts of: ${packages})")
endif()
message(STATUS "parts of: ${packages}")
