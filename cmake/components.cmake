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
#   fifteen_program_files(NINJA TREE OUT)
#       both, for the program built in the tree TREE
#   fifteen_debian_packages(FILES OUT)
#       the Debian packages that hold FILES, sorted, each once; a file no
#       package holds (the project's own, or a compiler's temporary) is left
#       out
#   fifteen_build_files(TREE OUT)
#       every file of other projects that building TREE read (see below)
#   fifteen_system_release(OUT)
#       the release of this machine's system, from /etc/os-release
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
    elseif(line MATCHES "^LOAD (/.+\\.o)$")
      # Not a temporary of link-time optimisation, which holds the
      # program's own code.
      set(object ${CMAKE_MATCH_1})
      if(NOT object MATCHES "\\.ltrans[0-9]*\\.ltrans\\.o$")
        list(APPEND files ${object})
      endif()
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

# Both of the above for the program built in TREE: what its link map (or
# maps, app/fifteen*.map) shows and the headers its own sources used.
function(fifteen_program_files ninja tree out)
  file(GLOB maps ${tree}/app/fifteen*.map)
  set(files)
  foreach(map IN LISTS maps)
    fifteen_linked_files(${map} linked)
    list(APPEND files ${linked})
  endforeach()
  fifteen_header_files(${ninja} ${tree} headers)
  list(APPEND files ${headers})
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(fifteen_debian_packages files out)
  find_program(dpkg_query dpkg-query)
  # Each file as given and as its real path; and on a merged /usr, where
  # /lib is /usr/lib, dpkg may know it by either, so by both.
  set(real)
  foreach(file IN LISTS files)
    file(REAL_PATH ${file} path)
    list(APPEND real ${file} ${path})
    if(path MATCHES "^/usr(/(lib|lib64|bin|sbin)/.*)$")
      set(unmerged ${CMAKE_MATCH_1})
      if(IS_SYMLINK /${CMAKE_MATCH_2})
        list(APPEND real ${unmerged})
      endif()
    endif()
  endforeach()
  set(packages)
  if(dpkg_query AND real)
    list(REMOVE_DUPLICATES real)
    execute_process(COMMAND ${dpkg_query} -S ${real} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" owners "${owners}")
    foreach(owner IN LISTS owners)
      # "package[:architecture][, package...]: path", or of a diverted file
      # "diversion by package from: path", which names the package again.
      if(owner MATCHES "^diversion by ")
        continue()
      endif()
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

# The files of other projects that building a program's tree TREE read: the
# tools its cache names (compiler, archiver, linker, strip, CMake, CPack,
# Ninja) and the programs the compiler runs, the shared libraries of each,
# and what went into the program (its link map's files and its headers).
function(fifteen_build_files tree out)
  file(STRINGS ${tree}/CMakeCache.txt cache REGEX
    "^CMAKE_(CXX_COMPILER|AR|RANLIB|STRIP|LINKER|NM|OBJCOPY|OBJDUMP|CXX_COMPILER_AR|CXX_COMPILER_RANLIB|MAKE_PROGRAM|COMMAND|CPACK_COMMAND):[A-Z]+=")
  set(tools)
  foreach(entry IN LISTS cache)
    string(REGEX REPLACE "^[^=]+=" "" tool "${entry}")
    if(IS_ABSOLUTE "${tool}")
      list(APPEND tools ${tool})
    endif()
    if(entry MATCHES "^CMAKE_CXX_COMPILER:")
      set(compiler ${tool})
    elseif(entry MATCHES "^CMAKE_MAKE_PROGRAM:")
      set(ninja ${tool})
    endif()
  endforeach()
  foreach(program IN ITEMS cc1plus collect2 lto-wrapper lto1 as ld)
    execute_process(COMMAND ${compiler} -print-prog-name=${program} OUTPUT_VARIABLE path
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(path STREQUAL "")
      continue()
    elseif(NOT IS_ABSOLUTE "${path}")
      # A program the compiler finds on PATH.
      unset(found CACHE)
      unset(found)
      find_program(found ${path})
      set(path ${found})
    endif()
    if(EXISTS "${path}")
      list(APPEND tools ${path})
    endif()
  endforeach()
  set(files ${tools})
  find_program(ldd ldd)
  foreach(tool IN LISTS tools)
    if(ldd)
      # A library preloaded into every program (faketime's, say) is the
      # environment's, not the toolchain's.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_PRELOAD ${ldd} ${tool}
        OUTPUT_VARIABLE libraries ERROR_QUIET)
      string(REGEX MATCHALL "(=> )?/[^ \n]+ \\(0x" libraries "${libraries}")
      foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^(=> )?([^ ]+) \\(0x$" "\\2" library "${library}")
        list(APPEND files ${library})
      endforeach()
    endif()
  endforeach()
  fifteen_program_files(${ninja} ${tree} program_files)
  list(APPEND files ${program_files})
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# This machine's release as /etc/os-release names it: "Debian GNU/Linux 12
# (bookworm)".
function(fifteen_system_release out)
  set(NAME unknown)
  set(VERSION_ID "")
  set(VERSION_CODENAME "")
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release lines REGEX "^(NAME|VERSION_ID|VERSION_CODENAME)=")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^([A-Z_]+)=\"?([^\"]*)\"?$" line "${line}")
      set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endforeach()
  endif()
  set(${out} "${NAME} ${VERSION_ID} (${VERSION_CODENAME})" PARENT_SCOPE)
endfunction()
