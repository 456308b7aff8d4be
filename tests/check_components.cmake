# Fails unless THIRD-PARTY-NOTICES names every Debian package whose code the
# program contains, as its toolchain file names them (the list `contained`
# of the tree's toolchain-packages.cmake, which Built-Using reads too). A
# package is named on a "Debian packages:" line; the GCC or LLVM version in
# a name (libgcc-12-dev, libc++-19-dev) and the architecture
# (PACKAGE:arm64) are no matter.
#   cmake -DPACKAGES=<toolchain-packages.cmake> -DNOTICES=<THIRD-PARTY-NOTICES>
#         -P check_components.cmake
include(${PACKAGES})
if(NOT contained)
  message(FATAL_ERROR "${PACKAGES} names no package whose code the program contains")
endif()
file(READ ${NOTICES} notices)
string(REGEX MATCHALL "Debian packages:[^\n]*(\n      [^\n]*)*" lines "${notices}")
string(REGEX MATCHALL "[a-z0-9][a-z0-9+.-]+" named "${lines}")
set(missing)
foreach(package IN LISTS contained)
  string(REGEX REPLACE ":[a-z0-9]+$" "" package "${package}")
  string(REGEX REPLACE "-[0-9]+(-|$)" "\\1" name "${package}")
  set(found OFF)
  foreach(candidate IN LISTS named)
    string(REGEX REPLACE "-[0-9]+(-|$)" "\\1" candidate "${candidate}")
    if(candidate STREQUAL name)
      set(found ON)
    endif()
  endforeach()
  if(NOT found)
    list(APPEND missing ${package})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "The program contains parts of Debian packages that THIRD-PARTY-NOTICES "
    "does not name: ${missing} (it contains parts of: ${contained})")
endif()
message(STATUS "parts of: ${contained}")
