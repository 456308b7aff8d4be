# Fails unless every one of a program's files of other projects comes from
# one of the Debian packages ALLOWED, or of the list `toolchain` in PACKAGES
# (a tree's toolchain-packages.cmake), and the files named EXPECTED are
# among them. The files are FILES, or what the link maps MAPS show the
# linker took code from:
#   - a program linked with musl takes musl's C library (members of its
#     libc.a) and start-up files and GCC's libgcc, and nothing of glibc or
#     of a C++ library built against it;
#   - it is linked and stripped by the binary tools of the binutils its
#     toolchain file names, where CMake would take LLVM's if they are
#     installed, and the programs' bytes would then depend on whether they
#     are.
# A map is read by its structure, not its headings, which GNU ld writes in
# the builder's language: each archive member it took begins a line,
# "/path/lib.a(member.o)", and each object it loaded by its path is a line
# "LOAD /path/file.o". Prints SKIP where dpkg-query is missing.
#   cmake [-DFILES=<file;...>] [-DMAPS=<link map;...>] [-DALLOWED=<package;...>]
#         [-DPACKAGES=<toolchain-packages.cmake>] [-DEXPECTED=<file name;...>]
#         -P check_from_packages.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message("SKIP: dpkg-query, which tells the Debian package of a file, is not installed")
  return()
endif()
set(files ${FILES})
foreach(map IN LISTS MAPS)
  file(STRINGS ${map} lines REGEX "^(/[^ ()]+\\.a\\(|LOAD /.+\\.o$)")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^LOAD |\\(.*$" "" file "${line}")
    list(APPEND files ${file})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES files)
if(NOT files)
  message(FATAL_ERROR "There are no files to check: ${FILES} ${MAPS}")
endif()

if(PACKAGES)
  include(${PACKAGES})
  list(APPEND ALLOWED ${toolchain})
endif()
list(TRANSFORM ALLOWED REPLACE ":[a-z0-9]+$" "")
# A file that no package holds is as foreign as one of another package.
set(strays)
foreach(file IN LISTS files)
  # dpkg knows a file by the path it installed, which on a merged /usr may
  # be the one given (/bin/true) or its real one (/usr/bin/true).
  file(REAL_PATH ${file} path)
  execute_process(COMMAND ${dpkg_query} -S ${path} ${file} OUTPUT_VARIABLE owner ERROR_QUIET)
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
  if(NOT files MATCHES "(^|;)[^;]*/${name}(;|$)")
    list(APPEND strays "no ${name} at all")
  endif()
endforeach()
if(strays)
  list(JOIN strays "\n  " strays)
  message(FATAL_ERROR "The program is made with files from outside ${ALLOWED}:\n  ${strays}")
endif()
list(JOIN files "\n  " files)
message(STATUS "made with:\n  ${files}")
