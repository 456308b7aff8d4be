# What a built program is made of, and which Debian packages those parts
# come from: for the notices' test, the .debs' Built-Using field and the
# packages' buildinfo record. Each function reads a program's build tree:
#   fifteen_linked_files(MAP OUT)
#       the files of other projects the linker took code from, as the link
#       map MAP shows them: each archive a member came from, and each object
#       file it loaded by absolute path (the C start-up's crt1.o, say)
#   fifteen_header_files(NINJA BUILD OUT)
#       the headers of other projects that the program's own sources (app/
#       and platform/) were compiled with, as Ninja recorded them in BUILD
#   fifteen_debian_packages(FILES OUT)
#       the Debian packages that hold FILES, sorted, each once; a file no
#       package holds (the project's own, or a compiler's temporary) is left
#       out
#   fifteen_package_versions(PACKAGES FORMAT OUT)
#       each package's line as `dpkg-query -W -f FORMAT` writes it
# The Debian package functions need dpkg-query; without it they give nothing.

function(fifteen_linked_files map out)
  file(STRINGS ${map} lines)
  set(files)
  set(in_members OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Archive member included")
      set(in_members ON)
    elseif(line MATCHES "^(Discarded input sections|Allocating common symbols|Memory Configuration)")
      set(in_members OFF)
    elseif(in_members AND line MATCHES "^(/[^()]+\\.a)\\(")
      list(APPEND files ${CMAKE_MATCH_1})
    elseif(line MATCHES "^LOAD (/.+\\.o)$" AND NOT line MATCHES "\\.ltrans[0-9]*\\.ltrans\\.o$")
      list(APPEND files ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(fifteen_header_files ninja build out)
  execute_process(COMMAND ${ninja} -C ${build} -t deps OUTPUT_VARIABLE deps
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ninja} -C ${build} -t deps failed")
  endif()
  string(REPLACE "\n" ";" lines "${deps}")
  set(files)
  set(ours OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[^ ]")
      string(REGEX MATCH "^(app|platform)/" ours "${line}")
    elseif(ours AND line MATCHES "^    (/.+)$")
      list(APPEND files ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(fifteen_debian_packages files out)
  find_program(dpkg_query dpkg-query)
  set(real)
  foreach(file IN LISTS files)
    file(REAL_PATH ${file} path)
    list(APPEND real ${path})
  endforeach()
  set(packages)
  if(dpkg_query AND real)
    list(REMOVE_DUPLICATES real)
    execute_process(COMMAND ${dpkg_query} -S ${real} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" owners "${owners}")
    foreach(owner IN LISTS owners)
      # "package[:architecture][, package...]: path"
      string(REGEX REPLACE ": /.*$" "" owner "${owner}")
      string(REGEX REPLACE ":[a-z0-9]+" "" owner "${owner}")
      string(REPLACE ", " ";" owner "${owner}")
      list(APPEND packages ${owner})
    endforeach()
  endif()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

function(fifteen_package_versions packages format out)
  find_program(dpkg_query dpkg-query)
  set(lines)
  if(dpkg_query AND packages)
    execute_process(COMMAND ${dpkg_query} -W -f ${format} ${packages} OUTPUT_VARIABLE lines
      COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  endif()
  set(${out} ${lines} PARENT_SCOPE)
endfunction()
