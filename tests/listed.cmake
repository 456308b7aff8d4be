# Prints the list NAME of a tree's toolchain-packages.cmake, LISTS, an
# element a line, as CMake itself reads the file: what the shell checks and
# the record's check (package/check_buildinfo.py) read of those lists, they
# read through this.
#   cmake -DLISTS=<toolchain-packages.cmake> -DNAME=<list> -P listed.cmake
include(${LISTS})
if(NOT DEFINED ${NAME})
  message(FATAL_ERROR "${LISTS} has no list ${NAME}")
endif()
list(JOIN ${NAME} "\n" elements)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${elements}" COMMAND_ERROR_IS_FATAL ANY)
