# The packages a user downloads, made by `cmake --build --preset package`
# (the target `packages`) in FIFTEEN_PACKAGE_DIR, which the package preset
# sets to build/packages:
#   fifteen-<version>-Linux-x86_64.tar.gz   bin/fifteen, the documents and the manual page
#   fifteen_<version>_amd64.deb             /usr/bin/fifteen and the documents in Debian's form
#   fifteen-<version>-win64.zip             fifteen.exe and the documents
#   fifteen-<version>-Linux-aarch64.tar.gz  and
#   fifteen_<version>_arm64.deb             the same for Linux on 64-bit Arm
# (what each holds, file by file: tests/package/contents), and the record of
# what built them and SHA256SUMS for all six. The zip holds the Windows
# program and the aarch64 packages the aarch64 one, so a build with
# FIFTEEN_PACKAGES also cross-builds those programs, in <build>/windows and
# <build>/arm64. Every build of such a tree builds all three programs from
# clean (the package build preset cleans first), so what is packaged was
# built by the machine as it is, which the record then names. The install
# rules (app/, doc/) say what goes where; cmake/package/packages.cmake
# makes each package from them.

set(FIFTEEN_PACKAGE_CONTACT "The fifteen developers <developers@fifteen.invalid>")
set(FIFTEEN_PACKAGE_DESCRIPTION "A console program that writes the number fifteen twice:
first from a signed 64-bit integer, then from a double, one line each. It
always ends with exit status 0. Under the MIT licence.")

# The Debian packages the toolchain file names (a musl or MinGW-w64 tree's),
# with Dragonbox, whose code every program contains, written for the
# package step and the checks of the program and of the packages, which
# include it or read it: `contained` whose code the program contains,
# `toolchain` all that can change a byte of it, `runtimes` (patterns) what
# only runs the tools; and `packaging`, what makes the packages from the
# programs and can change their bytes: CMake, which installs them, GNU tar,
# gzip and zip, and dpkg-deb with the zlib it compresses with.
set(FIFTEEN_PACKAGE_LISTS ${CMAKE_BINARY_DIR}/toolchain-packages.cmake)
if(DEFINED FIFTEEN_TOOLCHAIN_PACKAGES)
  list(APPEND FIFTEEN_CONTAINED_PACKAGES libdragonbox-dev)
  list(APPEND FIFTEEN_TOOLCHAIN_PACKAGES libdragonbox-dev)
  set(FIFTEEN_PACKAGING_PACKAGES cmake tar gzip zip dpkg zlib1g)
  file(CONFIGURE OUTPUT ${FIFTEEN_PACKAGE_LISTS} CONTENT "\
set(contained @FIFTEEN_CONTAINED_PACKAGES@)
set(toolchain @FIFTEEN_TOOLCHAIN_PACKAGES@)
set(runtimes @FIFTEEN_TOOL_RUNTIMES@)
set(packaging @FIFTEEN_PACKAGING_PACKAGES@)
" @ONLY)
endif()

if(NOT FIFTEEN_PACKAGES)
  return()
endif()
# Cross-builds the program alone in <build>/PRESET, configured from the
# configure preset PRESET, as its workflow is (only without its tests), so
# that it gives the same program, and from clean. Those folders are named
# here alone: FIFTEEN_WINDOWS_TREE and FIFTEEN_ARM64_TREE for this tree's
# build and tests, and programs.txt for CI's steps, a line for each program
# the tree builds: the preset of its workflow, the folder of this tree it is
# built in, and its path there.
set(FIFTEEN_CROSS_BUILDS)
set(programs "release . app/fifteen\n")
foreach(cross IN ITEMS windows:fifteen.exe arm64:fifteen)
  string(REPLACE ":" ";" cross ${cross})
  list(POP_FRONT cross preset program)
  string(TOUPPER ${preset} name)
  set(FIFTEEN_${name}_TREE ${CMAKE_BINARY_DIR}/${preset})
  fifteen_sibling_tree(${preset}_program PRESET ${preset} DIR ${FIFTEEN_${name}_TREE}
    TARGETS fifteen OPTIONS -DBUILD_TESTING=OFF BUILD_OPTIONS --clean-first)
  list(APPEND FIFTEEN_CROSS_BUILDS ${preset}_program)
  string(APPEND programs "${preset} ${preset} app/${program}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/programs.txt "${programs}")
set(FIFTEEN_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages CACHE PATH "Where the packages are made")
add_custom_target(packages
  COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${FIFTEEN_PACKAGE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
    -DNAME=${PROJECT_NAME} -DVERSION=${FIFTEEN_PACKAGE_VERSION} -DEPOCH=${FIFTEEN_RELEASE_EPOCH}
    -DWINDOWS=${FIFTEEN_WINDOWS_TREE} -DARM64=${FIFTEEN_ARM64_TREE}
    -P ${PROJECT_SOURCE_DIR}/cmake/package/packages.cmake
  DEPENDS fifteen debian_documents ${FIFTEEN_CROSS_BUILDS}
  COMMENT "Making the packages, the record of what built them, and SHA256SUMS"
  VERBATIM)
