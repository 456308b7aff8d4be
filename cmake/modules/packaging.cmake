# The packages a user downloads:
#   fifteen-<version>-Linux-x86_64.tar.gz   bin/fifteen, the documents and the manual page
#   fifteen_<version>_amd64.deb             /usr/bin/fifteen and the documents in Debian's form
#   fifteen-<version>-win64.zip             fifteen.exe and the documents
#   fifteen-<version>-Linux-aarch64.tar.gz  and
#   fifteen_<version>_arm64.deb             the same for Linux on 64-bit Arm
# (what each holds, file by file: cmake/package/contents), and, once all are
# made, the record of what built them and SHA256SUMS for all six, in
# CPACK_OUTPUT_FILE_PREFIX (the package preset sets it). The zip holds the
# Windows program and the aarch64 packages the aarch64 one, so a build with
# FIFTEEN_PACKAGES also cross-builds those programs, from clean, in
# <build>/windows and <build>/arm64.
#
# When each part runs, in the package workflow's order:
#   1. configuring: this file sets CPack's variables, and doc/CMakeLists.txt
#      fills in the manual page and the Debian copyright;
#   2. building, from clean: the programs, the cross-built ones in their own
#      trees, and the documents in Debian's form (debian/changelog.cmake,
#      gzip);
#   3. each CPack run (cpack --preset package, then package-arm64 with
#      CPACK_FIFTEEN_PROCESSOR=aarch64) makes the tarball, and the first the
#      zip: package_each.cmake is read first and picks what the package
#      takes, CPack stages the install, package_staged.cmake sets the staged
#      modes, CPack archives, and package_owner_note.cmake follows;
#   4. once, after the last CPack run (cmake --build --preset package-record):
#      package_release_files.cmake makes the .debs with dpkg-deb, and writes
#      the record and SHA256SUMS.
# Two builds of a commit give the same bytes, whatever the builder's time
# zone and umask: the package presets fix TZ, and the scripts the modes that
# follow the umask.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${FIFTEEN_PACKAGE_VERSION})  # see release.cmake
set(CPACK_PACKAGE_CONTACT "The fifteen developers <developers@fifteen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "A console program that writes the number fifteen twice:
first from a signed 64-bit integer, then from a double, one line each. It
always ends with exit status 0. Under the MIT licence.")
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)

# The Debian packages the toolchain file names (a musl or MinGW-w64 tree's),
# with Dragonbox, whose code every program contains, written for the
# scripts of the package step and the checks of the program, which include
# it: `contained` whose code the program contains, `toolchain` all that can
# change a byte of it.
set(FIFTEEN_PACKAGE_LISTS ${CMAKE_BINARY_DIR}/toolchain-packages.cmake)
if(DEFINED FIFTEEN_TOOLCHAIN_PACKAGES)
  list(APPEND FIFTEEN_CONTAINED_PACKAGES libdragonbox-dev)
  list(APPEND FIFTEEN_TOOLCHAIN_PACKAGES libdragonbox-dev)
  file(CONFIGURE OUTPUT ${FIFTEEN_PACKAGE_LISTS} CONTENT
    "set(contained @FIFTEEN_CONTAINED_PACKAGES@)\nset(toolchain @FIFTEEN_TOOLCHAIN_PACKAGES@)\n"
    @ONLY)
endif()

# Cross-builds the program alone in <build>/PRESET, configured from the
# configure preset PRESET, as its workflow is (only without its tests), so
# that it gives the same program; each build of the package tree builds it
# from clean.
function(fifteen_cross_build preset)
  fifteen_sibling_tree(${preset}_program PRESET ${preset} DIR ${CMAKE_BINARY_DIR}/${preset}
    TARGETS fifteen OPTIONS -DBUILD_TESTING=OFF BUILD_OPTIONS --clean-first)
endfunction()

if(FIFTEEN_PACKAGES)
  fifteen_cross_build(windows)
  fifteen_cross_build(arm64)
  list(APPEND CPACK_GENERATOR ZIP)
endif()

# The packages go to CPACK_OUTPUT_FILE_PREFIX if it is set, else to the
# build folder.
set(CPACK_FIFTEEN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_FIFTEEN_RELEASE_EPOCH ${FIFTEEN_RELEASE_EPOCH})
set(FIFTEEN_PACKAGE_DIR ${CMAKE_BINARY_DIR})
if(CPACK_OUTPUT_FILE_PREFIX)
  set(FIFTEEN_PACKAGE_DIR ${CPACK_OUTPUT_FILE_PREFIX})
endif()

set(package_scripts ${PROJECT_SOURCE_DIR}/cmake/package)
set(CPACK_PROJECT_CONFIG_FILE ${package_scripts}/package_each.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${package_scripts}/package_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${package_scripts}/package_owner_note.cmake)
include(CPack)

# Once every CPack run has made its tarball, the .debs, the record of what
# built the packages and SHA256SUMS are made, once
# (package_release_files.cmake): the package workflow's last build step,
# `cmake --build --preset package-record`.
set(name ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
set(debs amd64=.)
set(trees .)
set(archives ${name}-${version}-Linux-x86_64.tar.gz)
if(FIFTEEN_PACKAGES)
  list(APPEND debs arm64=arm64)
  list(APPEND trees arm64 windows)
  list(APPEND archives ${name}-${version}-Linux-aarch64.tar.gz ${name}-${version}-win64.zip)
endif()
add_custom_target(release_files
  COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${FIFTEEN_PACKAGE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
    -DNAME=${name} -DVERSION=${version} "-DDEBS=${debs}" "-DTREES=${trees}"
    "-DARCHIVES=${archives}" -DEPOCH=${FIFTEEN_RELEASE_EPOCH}
    -P ${package_scripts}/package_release_files.cmake
  COMMENT "Making the .debs, the record of what built the packages, and SHA256SUMS"
  VERBATIM)
