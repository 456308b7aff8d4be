# Fails unless every file of other projects that the linker took code from,
# as the program's link map shows it (components.cmake), comes from one of
# the Debian packages ALLOWED, and the files named EXPECTED are among them:
# a program linked with musl takes musl's C library (members of its libc.a)
# and start-up files and GCC's libgcc, and nothing of glibc or of a C++
# library built against it. The GCC version in a name (libgcc-12-dev,
# libgcc-14-dev) is no matter. Prints SKIP where dpkg-query is missing.
#   cmake -DBUILD=<build tree of the program> -DALLOWED=<package;...>
#         -DEXPECTED=<file name;...> -DCOMPONENTS=<components.cmake>
#         -P check_linked_from.cmake
include(${COMPONENTS})
find_program(dpkg_query dpkg-query)
if(NOT dpkg_query)
  message("SKIP: dpkg-query, which tells the Debian package of a file, is not installed")
  return()
endif()
fifteen_tree_linked_files(${BUILD} linked)
if(NOT linked)
  message(FATAL_ERROR "The link maps in ${BUILD}/app show no file of another project")
endif()
# A file that no package holds is as foreign as one of another package.
set(strays)
foreach(file IN LISTS linked)
  fifteen_debian_packages(${file} packages)
  list(TRANSFORM packages REPLACE "-[0-9]+(-|$)" "\\1")
  set(others ${packages})
  list(REMOVE_ITEM others ${ALLOWED})
  if(NOT packages)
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
