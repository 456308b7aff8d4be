# Run by CPack after each generator: records the SHA-256 of the packages it
# has just made, and of the record of what built them, in SHA256SUMS beside
# them, in the form `sha256sum -c` reads, with the lines of the packages made
# earlier in this build, in file-name order (bytewise, as `LC_ALL=C sort`
# orders). Each build of the programs
# removes the packages that an earlier one listed (package_outdated.cmake),
# so a line whose package is still there is of this build.
set(directory ${CPACK_FIFTEEN_PACKAGE_DIR})
set(sums ${directory}/SHA256SUMS)

# Each package's name, and its hash in a variable named after it.
set(names)
if(EXISTS ${sums})
  file(STRINGS ${sums} earlier)
  foreach(line IN LISTS earlier)
    if(line MATCHES "^([0-9a-f]+)  (.+)$" AND EXISTS ${directory}/${CMAKE_MATCH_2})
      list(APPEND names ${CMAKE_MATCH_2})
      set(hash_of_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
# The record of what built them (package_record.cmake) is listed too.
set(record ${directory}/${CPACK_FIFTEEN_RECORD_NAME})
if(NOT EXISTS ${record})
  set(record)
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES record)
  get_filename_component(name ${package} NAME)
  list(APPEND names ${name})
  file(SHA256 ${package} hash_of_${name})
endforeach()

list(REMOVE_DUPLICATES names)
list(SORT names COMPARE STRING)
set(text "")
foreach(name IN LISTS names)
  string(APPEND text "${hash_of_${name}}  ${name}\n")
endforeach()
file(WRITE ${sums} "${text}")
