# Removes the packages listed in SHA256SUMS, and the list itself: run at each
# build of the programs, as packages of the programs before it are out of
# date, so that the folder and its SHA256SUMS hold only this build's.
#   cmake -DDIRECTORY=<folder> -P package_outdated.cmake
set(sums ${DIRECTORY}/SHA256SUMS)
if(NOT EXISTS ${sums})
  return()
endif()
file(STRINGS ${sums} lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+  ([^/]+)$")
    file(REMOVE ${DIRECTORY}/${CMAKE_MATCH_1})
  endif()
endforeach()
file(REMOVE ${sums})
