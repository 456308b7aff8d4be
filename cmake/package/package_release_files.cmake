# The last step of the package workflow, once CPack has made the tarballs
# and the zip (cmake --build --preset package-record runs it), in DIRECTORY:
#   - each .deb, by dpkg-deb from a staged tree: the program installed,
#     stripped, from its tree, and the documents in Debian's form from this
#     one (doc/CMakeLists.txt), every file dated at the release, owned by
#     root and with the modes package_staged.cmake gives;
#   - the record of what built the packages, <name>_<version>.buildinfo,
#     in the format of deb-buildinfo(5);
#   - SHA256SUMS for the packages and the record, as `sha256sum -c` reads it.
# A package of this project left there by an earlier build (another
# version's) is removed, so that the folder holds what SHA256SUMS lists; an
# archive missing fails the step.
#
# The record's Installed-Build-Depends names, at the versions installed as
# the packages are made (each tree was built from clean just before), each
# Debian package that can change a byte of them, and nothing else: the
# packages each program tree's toolchain file names (toolchain-packages.cmake
# of the tree, written by packaging.cmake), and what makes the packages:
# CMake (cmake, and cmake-data for CPack's modules) with the archive library
# CPack writes with (libarchive) and zlib, gzip, which compresses the Debian
# changelog and the manual page, and dpkg-deb with the tar it runs. Not the
# C and C++ runtimes the tools run on (libc6, libstdc++6), which decide
# nothing of their output, unlike Debian's own records, which name every
# package installed. Check a machine against it with
#   cmake -DRECORD=<record> -P cmake/tools/check_record.cmake
#
#   cmake -DDIRECTORY=<folder> -DBUILD=<build> -DNAME=<project> -DVERSION=<version>
#         -DDEBS=<architecture>=<tree>;... -DTREES=<tree;...> -DARCHIVES=<file;...>
#         -DEPOCH=<seconds> -P package_release_files.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})

foreach(archive IN LISTS ARCHIVES)
  if(NOT EXISTS ${DIRECTORY}/${archive})
    message(FATAL_ERROR "There is no ${DIRECTORY}/${archive}: the package workflow's CPack "
      "steps make it (cpack --preset package, cpack --preset package-arm64)")
  endif()
endforeach()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Each installed package's line of `dpkg-query -W -f FORMAT`, for PACKAGES,
# sorted; fails naming those that are not installed. A name is qualified by
# its architecture where that is not the machine's (musl-dev:arm64).
function(query packages format out)
  execute_process(COMMAND dpkg-query -W -f "\${db:Status-Abbrev}\${binary:Package} ${format}\n"
    ${packages} OUTPUT_VARIABLE lines ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  set(missing ${packages})
  list(TRANSFORM missing REPLACE ":${build_architecture}$" "")
  set(installed)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ii ([^ ]+) (.*)$")
      list(APPEND installed "${CMAKE_MATCH_2}")
      string(REGEX REPLACE ":${build_architecture}$" "" name ${CMAKE_MATCH_1})
      list(REMOVE_ITEM missing ${name})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "These Debian packages of the toolchain are not installed: ${missing}")
  endif()
  list(REMOVE_DUPLICATES installed)
  list(SORT installed)
  set(${out} ${installed} PARENT_SCOPE)
endfunction()

file(READ ${BUILD}/doc/debian/control control)
set(packages ${ARCHIVES})
foreach(deb IN LISTS DEBS)
  string(REPLACE "=" ";" deb "${deb}")
  list(GET deb 0 architecture)
  list(GET deb 1 tree)
  set(stage ${BUILD}/deb-${architecture})
  file(REMOVE_RECURSE ${stage})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD}/${tree} --component program --strip
    --prefix ${stage}/usr OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component debian
    --prefix ${stage}/usr OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  include(${BUILD}/${tree}/toolchain-packages.cmake)
  query("${contained}" "\${source:Package} (= \${source:Version})" built_using)
  list(JOIN built_using ", " built_using)
  # Installed-Size as dpkg-gencontrol counts it: each file's KiB, rounded
  # up, and one for each directory.
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${stage} ${stage}/*)
  list(SORT files)
  set(kib 0)
  set(sums "")
  foreach(file IN LISTS files)
    if(IS_DIRECTORY ${stage}/${file})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${stage}/${file} size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
      file(MD5 ${stage}/${file} md5)
      string(APPEND sums "${md5}  ${file}\n")
    endif()
  endforeach()
  string(REPLACE "\nDescription:" "\nArchitecture: ${architecture}
Installed-Size: ${kib}
Built-Using: ${built_using}
Description:" fields "${control}")
  file(WRITE ${stage}/DEBIAN/control "${fields}")
  file(WRITE ${stage}/DEBIAN/md5sums "${sums}")
  execute_process(COMMAND chmod -R u=rwX,go=rX ${stage} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${stage} -exec touch -h -d @${EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
  set(deb ${NAME}_${VERSION}_${architecture}.deb)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${stage} ${DIRECTORY}/${deb}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND packages ${deb})
endforeach()
list(SORT packages)

set(record ${NAME}_${VERSION}.buildinfo)
file(GLOB earlier LIST_DIRECTORIES false RELATIVE ${DIRECTORY}
  ${DIRECTORY}/${NAME}-* ${DIRECTORY}/${NAME}_*)
list(REMOVE_ITEM earlier ${packages} ${record})
foreach(file IN LISTS earlier)
  file(REMOVE ${DIRECTORY}/${file})
endforeach()

# What built the programs, and what made the packages. libarchive is named
# by its file: Debian renamed its package on 64-bit time (libarchive13t64).
set(toolchains)
foreach(tree IN LISTS TREES)
  include(${BUILD}/${tree}/toolchain-packages.cmake)
  list(APPEND toolchains ${toolchain})
endforeach()
execute_process(COMMAND dpkg-query -S libarchive.so.13 OUTPUT_VARIABLE libarchive
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^[^:]+" libarchive "${libarchive}")
query("${toolchains};cmake;cmake-data;${libarchive};zlib1g;gzip;dpkg;tar"
  "\${Package} \${Architecture} \${Version}" installed)
set(depends)
foreach(line IN LISTS installed)
  string(REPLACE " " ";" line "${line}")
  list(GET line 0 package)
  list(GET line 1 architecture)
  list(GET line 2 version)
  # Qualified by its architecture if that is not the machine's.
  if(NOT architecture MATCHES "^(${build_architecture}|all)$")
    string(APPEND package ":${architecture}")
  endif()
  list(APPEND depends "${package} (= ${version})")
endforeach()
list(SORT depends)
list(JOIN depends ",\n " depends)

set(checksums "")
foreach(algorithm IN ITEMS MD5 SHA1 SHA256)
  set(lines "")
  foreach(file IN LISTS packages)
    file(${algorithm} ${DIRECTORY}/${file} hash)
    file(SIZE ${DIRECTORY}/${file} size)
    string(APPEND lines "\n ${hash} ${size} ${file}")
  endforeach()
  string(REPLACE "MD5" "Md5" field "Checksums-${algorithm}")
  string(REPLACE "SHA" "Sha" field "${field}")
  string(APPEND checksums "${field}:${lines}\n")
endforeach()
file(STRINGS /etc/dpkg/origins/default vendor REGEX "^Vendor: " LIMIT_COUNT 1)
string(REPLACE "Vendor: " "" vendor "${vendor}")
string(REGEX REPLACE "=[^;]*" "" architectures "${DEBS}")
list(JOIN architectures " " architectures)
file(WRITE ${DIRECTORY}/${record} "Format: 1.0
Source: ${NAME}
Binary: ${NAME}
Architecture: ${architectures}
Version: ${VERSION}
${checksums}Build-Origin: ${vendor}
Build-Architecture: ${build_architecture}
Installed-Build-Depends:
 ${depends}
")

# The sums, in file-name order (bytewise, as `LC_ALL=C sort` orders).
set(listed ${packages} ${record})
list(SORT listed COMPARE STRING)
set(sums "")
foreach(file IN LISTS listed)
  file(SHA256 ${DIRECTORY}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${DIRECTORY}/SHA256SUMS "${sums}")
