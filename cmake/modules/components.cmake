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
#   fifteen_tree_linked_files(TREE OUT)
#       the first, for every link map of the program built in the tree TREE
#   fifteen_program_files(NINJA TREE OUT)
#       both, for the program built in the tree TREE
#   fifteen_debian_packages(FILES OUT)
#       the Debian packages that hold FILES, sorted, each once; a file no
#       package holds (the project's own, or a compiler's temporary) is left
#       out
#   fifteen_package_versions(PACKAGES FORMAT OUT)
#       each package's line as `dpkg-query -W -f FORMAT` writes it
#   fifteen_tool_files(TOOLS OUT)   (script mode only)
#       TOOLS, and the shared libraries each is linked with itself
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

# What the link map (or maps, app/fifteen*.map) of the program built in
# TREE shows, as fifteen_linked_files reads each.
function(fifteen_tree_linked_files tree out)
  file(GLOB maps ${tree}/app/fifteen*.map)
  set(files)
  foreach(map IN LISTS maps)
    fifteen_linked_files(${map} linked)
    list(APPEND files ${linked})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Both for the program built in TREE: what its link maps show and the
# headers its own sources used.
function(fifteen_program_files ninja tree out)
  fifteen_tree_linked_files(${tree} files)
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

# The programs among TOOLS (a compiler and the programs it runs, binutils),
# each by its real path, and the shared libraries each is linked with
# itself, found as the loader would find them: a compiler's code generation
# lives in its own libraries (LLVM's; GCC's GMP, MPFR, MPC and isl), which
# can change what it writes. Not what those libraries load in turn (a
# parser's Unicode tables, say), nor the C and C++ runtime that every
# program runs on (glibc's loader, libc and libm, libstdc++, libgcc_s):
# they serve the tools and decide nothing of their output, and a security
# update of them would otherwise tell every rebuilder that its machine
# differs. Script mode only, as file(GET_RUNTIME_DEPENDENCIES) is.
function(fifteen_tool_files tools out)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM linux+elf)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  find_program(objdump objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${objdump})
  set(files)
  foreach(tool IN LISTS tools)
    if(NOT IS_ABSOLUTE "${tool}" OR NOT EXISTS "${tool}")
      continue()
    endif()
    file(REAL_PATH ${tool} tool)
    list(APPEND files ${tool})
    file(READ ${tool} magic LIMIT 4 HEX)
    if(NOT objdump OR NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    # The libraries it names itself, then where the loader finds them.
    execute_process(COMMAND ${objdump} -p ${tool} OUTPUT_VARIABLE headers ERROR_QUIET)
    string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
    list(TRANSFORM needed REPLACE "^NEEDED +" "")
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${tool} RESOLVED_DEPENDENCIES_VAR resolved
      UNRESOLVED_DEPENDENCIES_VAR unresolved)
    list(FILTER needed EXCLUDE REGEX "^(libc|libm|libstdc\\+\\+|libgcc_s)\\.so|^ld-linux")
    foreach(library IN LISTS resolved)
      get_filename_component(name ${library} NAME)
      if(name IN_LIST needed)
        list(APPEND files ${library})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
