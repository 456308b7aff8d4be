# Fails unless every file of other projects that the linker took code from,
# as the program's link maps show it, comes from one of the Debian packages
# of its toolchain (the list `toolchain` of the tree's
# toolchain-packages.cmake), and the files named EXPECTED are among them: a program linked
# with musl takes musl's C library (members of its libc.a) and start-up
# files and GCC's libgcc, and nothing of glibc or of a C++ library built
# against it. A map is read by its structure, not its headings, which GNU
# ld writes in the builder's language: each archive member it took begins
# a line, "/path/lib.a(member.o)", and each object it loaded by its path is
# a line "LOAD /path/file.o". Prints SKIP where dpkg-query is missing.
#   cmake -DMAPS=<link map;...> -DPACKAGES=<toolchain-packages.cmake>
#         -DEXPECTED=<file name;...> -P check_linked_from.cmake
set(ENV{LC_ALL} C)
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message("SKIP: dpkg-query, which tells the Debian package of a file, is not installed")
  return()
endif()
set(linked)
foreach(map IN LISTS MAPS)
  file(STRINGS ${map} lines REGEX "^(/[^ ()]+\\.a\\(|LOAD /.+\\.o$)")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^LOAD |\\(.*$" "" file "${line}")
    list(APPEND linked ${file})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES linked)
if(NOT linked)
  message(FATAL_ERROR "The link maps ${MAPS} show no file of another project")
endif()

# A file that no package holds is as foreign as one of another package.
include(${PACKAGES})
set(ALLOWED ${toolchain})
list(TRANSFORM ALLOWED REPLACE ":[a-z0-9]+$" "")
set(strays)
foreach(file IN LISTS linked)
  file(REAL_PATH ${file} path)
  execute_process(COMMAND ${dpkg_query} -S ${path} OUTPUT_VARIABLE owner ERROR_QUIET)
  # "package[:architecture][, package...]: path", after the lines of a
  # diversion, if any.
  string(REGEX REPLACE "diversion by [^\n]*\n" "" owner "${owner}")
  string(REGEX REPLACE ": /.*$" "" owner "${owner}")
  string(REGEX REPLACE ":[a-z0-9]+" "" owner "${owner}")
  string(REPLACE ", " ";" owner "${owner}")
  set(others ${owner})
  list(REMOVE_ITEM others ${ALLOWED})
  if(NOT owner)
    list(APPEND strays "${file}, of no Debian package")
  elseif(others)
    list(APPEND strays "${file}, of ${others}")
  endif()
endforeach()
foreach(name IN LISTS EXPECTED)
  if(NOT linked MATCHES "(^|;)[^;]*/${name}(;|$)")
    list(APPEND strays "no ${name} at all")
  endif()
endforeach()
if(strays)
  list(JOIN strays "\n  " strays)
  message(FATAL_ERROR "The program was linked with files from outside ${ALLOWED}:\n  ${strays}")
endif()
list(JOIN linked "\n  " linked)
message(STATUS "linked from:\n  ${linked}")
