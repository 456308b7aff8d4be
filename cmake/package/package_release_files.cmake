# The last step of the package workflow, once CPack has made every package
# (cmake --build --preset package-record runs it): writes the record of what
# built them, the buildinfo file RECORD, and SHA256SUMS for the packages and
# the record, in DIRECTORY. A package of this project left there by an
# earlier build (another version's) is removed, so that the folder holds
# what SHA256SUMS lists; a package missing fails the step.
#
# The record is in the spirit of Debian's .buildinfo: the Debian release,
# and each Debian package, with its exact version, that can change a byte of
# the packages:
#   - the toolchain of each program's tree (TREES, below BUILD): its
#     compiler and the programs it runs, binutils, the shared libraries each
#     of those is linked with itself, the C library and start-up files, and
#     the headers; at the versions the tree was last built with, from its
#     toolchain.stamp (toolchain_stamp.cmake), and with the packages of what
#     its link map and headers show went into the program (components.cmake);
#   - what makes the packages now: CMake (cmake, and cmake-data for CPack's
#     modules), the archive and compression libraries CPack writes them with
#     (libarchive, zlib), gzip, which compresses the Debian changelog and the
#     manual page, and dpkg.
# Not the libraries CMake reaches a network with, nor Ninja: neither can
# change a byte. It names no path and no time, so the same toolchain gives
# the same bytes. Check a machine against it with
#   cmake -DRECORD=<record> -P cmake/tools/check_record.cmake
#
#   cmake -DDIRECTORY=<folder> -DBUILD=<build> -DTREES=<tree;...> -DNAME=<project>
#         -DVERSION=<version> -DPACKAGES=<file;...> -DRECORD=<file name>
#         -P package_release_files.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/components.cmake)

foreach(package IN LISTS PACKAGES)
  if(NOT EXISTS ${DIRECTORY}/${package})
    message(FATAL_ERROR "There is no ${DIRECTORY}/${package}: the package workflow's CPack "
      "steps make it (cpack --preset package, cpack --preset package-arm64)")
  endif()
endforeach()
file(GLOB earlier LIST_DIRECTORIES false RELATIVE ${DIRECTORY}
  ${DIRECTORY}/${NAME}-* ${DIRECTORY}/${NAME}_*)
list(REMOVE_ITEM earlier ${PACKAGES} ${RECORD})
foreach(file IN LISTS earlier)
  file(REMOVE ${DIRECTORY}/${file})
endforeach()

# Each tree's toolchain at the versions it was built with.
set(packages)
foreach(tree IN LISTS TREES)
  set(tree ${BUILD}/${tree})
  if(NOT EXISTS ${tree}/toolchain.stamp)
    message(FATAL_ERROR "${tree} has no toolchain.stamp: it is written by each build of the tree")
  endif()
  file(STRINGS ${tree}/toolchain.stamp lines)
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 package)
    list(GET line 1 version_of_${package})
    list(APPEND packages ${package})
  endforeach()
  file(STRINGS ${tree}/CMakeCache.txt ninja REGEX "^CMAKE_MAKE_PROGRAM:")
  string(REGEX REPLACE "^[^=]*=" "" ninja "${ninja}")
  fifteen_program_files(${ninja} ${tree} program_files)
  fifteen_debian_packages("${program_files}" program_packages)
  list(APPEND packages ${program_packages})
endforeach()

# What makes the packages, as it is now.
fifteen_tool_files(${CMAKE_COMMAND} cmake_files)
list(FILTER cmake_files INCLUDE REGEX "(/cmake|/lib(archive|z)\\.so[.0-9]*)$")
find_program(gzip gzip)
find_program(dpkg dpkg)
fifteen_debian_packages("${cmake_files};${CMAKE_ROOT}/Modules/CPack.cmake;${gzip};${dpkg}"
  packaging)
list(APPEND packages ${packaging})
list(REMOVE_DUPLICATES packages)

set(unversioned)
foreach(package IN LISTS packages)
  if(NOT DEFINED version_of_${package})
    list(APPEND unversioned ${package})
  endif()
endforeach()
fifteen_package_versions("${unversioned}" "\${Package} \${Version}\\n" lines)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" line "${line}")
  list(GET line 0 package)
  list(GET line 1 version_of_${package})
endforeach()
set(entries)
foreach(package IN LISTS packages)
  list(APPEND entries " ${package} (= ${version_of_${package}})")
endforeach()
list(SORT entries)
list(JOIN entries ",\n" entries)

cmake_host_system_information(RESULT release QUERY DISTRIB_PRETTY_NAME)
execute_process(COMMAND ${dpkg} --print-architecture OUTPUT_VARIABLE architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${DIRECTORY}/${RECORD} "Format: 1.0
Source: ${NAME}
Version: ${VERSION}
Build-Release: ${release}
Build-Architecture: ${architecture}
Installed-Build-Depends:
${entries}
")

# The sums, in the form `sha256sum -c` reads, in file-name order (bytewise,
# as `LC_ALL=C sort` orders).
set(listed ${PACKAGES} ${RECORD})
list(SORT listed COMPARE STRING)
set(sums "")
foreach(file IN LISTS listed)
  file(SHA256 ${DIRECTORY}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${DIRECTORY}/SHA256SUMS "${sums}")
