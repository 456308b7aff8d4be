# Fails unless each of TOOLS, the binary tools a tree links and strips its
# program with, is a program of one of the Debian packages ALLOWED: the
# target's GNU binutils, which the toolchain file names and the packages'
# record lists. CMake would take LLVM's where they are installed, and the
# programs' bytes would then depend on whether they are. Prints SKIP where
# dpkg-query is missing.
#   cmake -DTOOLS=<program;...> -DALLOWED=<package;...> -P check_binutils.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message("SKIP: dpkg-query, which tells the Debian package of a file, is not installed")
  return()
endif()
set(strays)
foreach(tool IN LISTS TOOLS)
  file(REAL_PATH ${tool} path)
  # dpkg knows a file by the path it installed, which on a merged /usr may
  # be the one given (/bin/true) or its real one.
  execute_process(COMMAND ${dpkg_query} -S ${path} ${tool} OUTPUT_VARIABLE owner ERROR_QUIET)
  string(REGEX REPLACE ":( /|[a-z0-9]+).*$" "" owner "${owner}")
  if(NOT owner)
    list(APPEND strays "${tool} (${path}), of no Debian package")
  elseif(NOT owner IN_LIST ALLOWED)
    list(APPEND strays "${tool} (${path}), of ${owner}")
  endif()
endforeach()
if(strays OR NOT TOOLS)
  list(JOIN strays "\n  " strays)
  message(FATAL_ERROR "Not every tool is of the binutils ${ALLOWED}:\n  ${strays}")
endif()
