# The packages a user downloads, made by CPack from the install rules:
#   fifteen-<version>-Linux-x86_64.tar.gz   bin/fifteen, the documents and the manual page
#   fifteen_<version>_amd64.deb             /usr/bin/fifteen and the documents in Debian's form
#   fifteen-<version>-win64.zip             fifteen.exe and the documents
#   fifteen-<version>-Linux-aarch64.tar.gz  and
#   fifteen_<version>_arm64.deb             the same for Linux on 64-bit Arm
# (what each holds, file by file: cmake/package/contents), and, once all are
# made, the record of what built them and SHA256SUMS for all six, as
# `sha256sum -c` reads it, in CPACK_OUTPUT_FILE_PREFIX (the package preset
# sets it). The zip holds the Windows program and the aarch64 packages the
# aarch64 one, so a build with FIFTEEN_PACKAGES also cross-builds those
# programs, in <build>/windows and <build>/arm64; without it, only this
# system's tarball and .deb are made.
#
# When each part runs, in the package workflow's order:
#   1. configuring: this file sets CPack's variables, and doc/CMakeLists.txt
#      fills in the Debian copyright (cmake/package/debian/copyright.in);
#   2. building: the programs, the cross-built ones in their own trees, and
#      the documents in Debian's form (debian/changelog.cmake, gzip);
#   3. each CPack run (cpack --preset package, then package-arm64 with
#      CPACK_FIFTEEN_PROCESSOR=aarch64), once for each generator (TGZ, DEB,
#      ZIP) in cmake/package/: package_each.cmake is read first and picks
#      what the package takes, CPack stages the install, package_staged.cmake
#      sets the staged modes, CPack archives, and package_deb_modes.cmake and
#      package_owner_note.cmake follow;
#   4. once, after the last CPack run (cmake --build --preset package-record):
#      package_release_files.cmake writes the record and SHA256SUMS.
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
set(CPACK_GENERATOR TGZ DEB)

# The .deb named as Debian names packages (name_version_architecture.deb);
# it depends on nothing, as the program is linked statically.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)

# Cross-builds the program alone in <build>/PRESET, configured from the
# configure preset PRESET, as its workflow is (only without its tests), so
# that it gives the same program.
function(fifteen_cross_build preset)
  fifteen_sibling_tree(${preset}_program PRESET ${preset} DIR ${CMAKE_BINARY_DIR}/${preset}
    TARGETS fifteen OPTIONS -DBUILD_TESTING=OFF)
endfunction()

if(FIFTEEN_PACKAGES)
  fifteen_cross_build(windows)
  fifteen_cross_build(arm64)
  list(APPEND CPACK_GENERATOR ZIP)
endif()

# The packages go to CPACK_OUTPUT_FILE_PREFIX if it is set, else to the
# build folder.
set(CPACK_FIFTEEN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_FIFTEEN_MODULES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_FIFTEEN_NINJA ${CMAKE_MAKE_PROGRAM})
set(CPACK_FIFTEEN_RELEASE_EPOCH ${FIFTEEN_RELEASE_EPOCH})
set(FIFTEEN_PACKAGE_DIR ${CMAKE_BINARY_DIR})
if(CPACK_OUTPUT_FILE_PREFIX)
  set(FIFTEEN_PACKAGE_DIR ${CPACK_OUTPUT_FILE_PREFIX})
endif()

set(package_scripts ${PROJECT_SOURCE_DIR}/cmake/package)
set(CPACK_PROJECT_CONFIG_FILE ${package_scripts}/package_each.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${package_scripts}/package_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${package_scripts}/package_deb_modes.cmake
  ${package_scripts}/package_owner_note.cmake)
include(CPack)

# Once every CPack run has made its packages, the record of what built them
# and SHA256SUMS are written, once (package_release_files.cmake): the
# package workflow's last build step, `cmake --build --preset
# package-record`.
set(name ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
set(packages ${name}-${version}-Linux-x86_64.tar.gz ${name}_${version}_amd64.deb)
set(trees .)
if(FIFTEEN_PACKAGES)
  list(APPEND packages ${name}-${version}-Linux-aarch64.tar.gz ${name}_${version}_arm64.deb
    ${name}-${version}-win64.zip)
  list(APPEND trees arm64 windows)
endif()
add_custom_target(release_files
  COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${FIFTEEN_PACKAGE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
    "-DTREES=${trees}" -DNAME=${name} -DVERSION=${version} "-DPACKAGES=${packages}"
    -DRECORD=${name}_${version}.buildinfo -P ${package_scripts}/package_release_files.cmake
  COMMENT "Writing the record of what built the packages, and SHA256SUMS"
  VERBATIM)
