# Makes the packages that packaging.cmake lists in DIRECTORY, once their
# programs and documents are built (the target `packages`): each tarball by
# GNU tar and gzip -n and the zip by zip, from a folder of the package's
# name; each .deb by dpkg-deb, from a staged tree; the record in the format
# of deb-buildinfo(5); and SHA256SUMS, as `sha256sum -c` reads it. Each
# package is staged by `cmake --install` of its components: the program,
# stripped, from the tree of its system, and the documents in the form of
# its kind (doc/CMakeLists.txt). In every package each file and folder is
# dated at the release (or SOURCE_DATE_EPOCH) and owned by root, whoever
# builds it, with the mode rwxr-xr-x for folders and programs and rw-r--r--
# for the rest, whatever the builder's umask, and an archive lists its
# entries by name. A package of this project left there by an earlier build
# (another version's) is removed, so that the folder holds what SHA256SUMS
# lists.
#
# The record's Installed-Build-Depends names, at the versions installed as
# the packages are made (each tree was built from clean just before), each
# Debian package that can change a byte of them, and nothing else: the lists
# `toolchain` of each program tree and `packaging` (toolchain-packages.cmake
# of the tree, written by packaging.cmake). Not the runtimes the tools run
# on, which decide nothing of their output; Debian's own records list the
# essential packages and the build dependencies with all they depend on
# (deb-buildinfo(5)). Check a machine against it with
#   cmake -DRECORD=<record> -P cmake/tools/check_record.cmake
#
#   cmake -DDIRECTORY=<folder> -DBUILD=<build> -DWINDOWS=<tree> -DARM64=<tree>
#         -DNAME=<project> -DVERSION=<version> -DEPOCH=<seconds> [-DSTAGE=<folder>]
#         -P packages.cmake
# WINDOWS and ARM64 are the trees of the build's cross-built programs.
# STAGE is where each package is staged, <build>/staged unless given.
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
# strip gives the Windows program this time stamp, else the current time.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(ENV{TZ} UTC0)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Each line of `dpkg-query -W -f FORMAT` for PACKAGES, sorted, each once;
# fails unless each is installed. A package is named with its architecture
# where that is not the machine's (PACKAGE:arm64).
function(query packages format out)
  execute_process(COMMAND dpkg-query -W -f "\${db:Status-Abbrev}${format}\n" ${packages}
    OUTPUT_VARIABLE lines COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  set(absent ${lines})
  list(FILTER absent EXCLUDE REGEX "^ii ")
  if(absent)
    message(FATAL_ERROR "Of the toolchain's Debian packages, dpkg-query finds these not "
      "installed (status, then ${format}): ${absent}")
  endif()
  list(TRANSFORM lines REPLACE "^ii " "")
  list(REMOVE_DUPLICATES lines)
  list(SORT lines)
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Gives every file and folder in STAGE its mode and the release's date.
# Every one is dated, not only those newer than the release: a release may
# be dated after the day it is built, and dpkg-deb moves back only times
# later than SOURCE_DATE_EPOCH.
function(date_and_mode stage)
  run(chmod -R u=rwX,go=rX ${stage})
  run(find ${stage} -exec touch -h -d @${EPOCH} {} +)
endfunction()

# Stages in STAGE the components given as "TREE:COMPONENT[:--strip]",
# under PREFIX, dated and given their modes.
function(stage stage prefix)
  file(REMOVE_RECURSE ${stage})
  foreach(part IN LISTS ARGN)
    string(REPLACE ":" ";" part "${part}")
    list(POP_FRONT part tree component)
    run(${CMAKE_COMMAND} --install ${tree} --component ${component} ${part}
      --prefix ${stage}/${prefix})
  endforeach()
  date_and_mode(${stage})
endfunction()

file(GLOB earlier ${DIRECTORY}/${NAME}-* ${DIRECTORY}/${NAME}_*)
file(REMOVE ${DIRECTORY}/SHA256SUMS ${earlier})
file(MAKE_DIRECTORY ${DIRECTORY})
if(NOT DEFINED STAGE)
  set(STAGE ${BUILD}/staged)
endif()
set(stage ${STAGE})
set(packages)
foreach(system IN ITEMS Linux-x86_64:${BUILD} Linux-aarch64:${ARM64} win64:${WINDOWS})
  string(REPLACE ":" ";" system "${system}")
  list(POP_FRONT system suffix tree)
  set(top ${NAME}-${VERSION}-${suffix})
  if(tree STREQUAL "${WINDOWS}")
    stage(${stage} ${top} ${WINDOWS}:program:--strip ${WINDOWS}:documents)
    file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/${top}/*)
    list(SORT files)
    run(${CMAKE_COMMAND} -E chdir ${stage} zip -q -X -D -9 ${DIRECTORY}/${top}.zip ${files})
    list(APPEND packages ${top}.zip)
  else()
    stage(${stage} ${top} ${tree}:program:--strip ${BUILD}:documents)
    # The top folder's entries, and not the folder itself.
    file(GLOB entries RELATIVE ${stage} ${stage}/${top}/*)
    execute_process(COMMAND tar -c -C ${stage} --sort=name --format=gnu --owner=0 --group=0
        --numeric-owner ${entries}
      COMMAND gzip -n -9 OUTPUT_FILE ${DIRECTORY}/${top}.tar.gz COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND packages ${top}.tar.gz)
  endif()
endforeach()

file(READ ${BUILD}/doc/debian/control control)
foreach(deb IN ITEMS amd64:${BUILD} arm64:${ARM64})
  string(REPLACE ":" ";" deb "${deb}")
  list(POP_FRONT deb architecture tree)
  stage(${stage} usr ${tree}:program:--strip ${BUILD}:debian)
  include(${tree}/toolchain-packages.cmake)
  query("${contained}" "\${source:Package} (= \${source:Version})" built_using)
  list(JOIN built_using ", " built_using)
  # Installed-Size as dpkg-gencontrol counts it: each file's KiB, rounded
  # up, and one for each folder, the top one included.
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${stage} ${stage}/*)
  list(SORT files)
  set(kib 1)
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
  # The control files, and the top folder they were written below.
  date_and_mode(${stage})
  set(deb ${NAME}_${VERSION}_${architecture}.deb)
  run(dpkg-deb --root-owner-group -Zgzip --build ${stage} ${DIRECTORY}/${deb})
  list(APPEND packages ${deb})
endforeach()
file(REMOVE_RECURSE ${stage})
list(SORT packages)
set(record ${NAME}_${VERSION}.buildinfo)

# What built the programs, and what made the packages.
set(toolchains)
foreach(tree IN ITEMS ${BUILD} ${ARM64} ${WINDOWS})
  include(${tree}/toolchain-packages.cmake)
  list(APPEND toolchains ${toolchain})
endforeach()
query("${toolchains};${packaging}" "\${binary:Package} (= \${Version})" depends)
list(TRANSFORM depends REPLACE ":${build_architecture} " " ")
list(SORT depends)
list(JOIN depends ",\n " depends)

set(checksums "")
foreach(algorithm IN ITEMS Md5 Sha1 Sha256)
  string(APPEND checksums "Checksums-${algorithm}:")
  string(TOUPPER ${algorithm} algorithm)
  foreach(file IN LISTS packages)
    file(${algorithm} ${DIRECTORY}/${file} hash)
    file(SIZE ${DIRECTORY}/${file} size)
    string(APPEND checksums "\n ${hash} ${size} ${file}")
  endforeach()
  string(APPEND checksums "\n")
endforeach()
file(STRINGS /etc/dpkg/origins/default vendor REGEX "^Vendor: " LIMIT_COUNT 1)
string(REPLACE "Vendor: " "" vendor "${vendor}")
file(WRITE ${DIRECTORY}/${record} "Format: 1.0
Source: ${NAME}
Binary: ${NAME}
Architecture: amd64 arm64
Version: ${VERSION}
${checksums}Build-Origin: ${vendor}
Build-Architecture: ${build_architecture}
Installed-Build-Depends:
 ${depends}
")

# The sums, in file-name order (bytewise, as `LC_ALL=C sort` orders).
set(listed ${packages} ${record})
list(SORT listed COMPARE STRING)
execute_process(COMMAND sha256sum ${listed} WORKING_DIRECTORY ${DIRECTORY}
  OUTPUT_FILE ${DIRECTORY}/SHA256SUMS COMMAND_ERROR_IS_FATAL ANY)
