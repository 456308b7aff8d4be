# The packages a user downloads, made by CPack from the install rules:
#   fifteen-<version>-Linux-x86_64.tar.gz   bin/fifteen, the documents and the manual page
#   fifteen_<version>_amd64.deb             /usr/bin/fifteen and the documents in Debian's form
#   fifteen-<version>-win64.zip             fifteen.exe and the documents
#   fifteen-<version>-Linux-aarch64.tar.gz  and
#   fifteen_<version>_arm64.deb             the same for Linux on 64-bit Arm
# and SHA256SUMS for them, as `sha256sum -c` reads it, in CPACK_OUTPUT_FILE_PREFIX
# (the package preset sets it). Two builds of a commit give the same bytes,
# whatever the builder's time zone and umask: the package presets fix TZ,
# and package_deb_modes.cmake the modes that follow the umask.
# The zip holds the Windows program and the aarch64 packages the aarch64 one,
# so a build with FIFTEEN_PACKAGE_WINDOWS or FIFTEEN_PACKAGE_ARM64 also
# cross-builds that program, in <build>/windows or <build>/arm64. The aarch64
# packages are a second CPack run, with CPACK_FIFTEEN_PROCESSOR=aarch64.
option(FIFTEEN_PACKAGE_WINDOWS "Cross-build the Windows program for the zip package" OFF)
option(FIFTEEN_PACKAGE_ARM64 "Cross-build the aarch64 program for its packages" OFF)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The fifteen developers")
set(CPACK_PACKAGE_CONTACT "The fifteen developers <developers@fifteen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "A console program that writes the number fifteen twice:
first from a signed 64-bit integer, then from a double, one line each. It
always ends with exit status 0. Under the ${FIFTEEN_LICENSE} licence.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ DEB)

# The program is linked statically: the package depends on nothing.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Cross-builds the program alone in <build>/NAME with the toolchain file
# cmake/TOOLCHAIN, as a release build with the further cache settings given.
function(fifteen_cross_build name toolchain)
  include(ExternalProject)
  ExternalProject_Add(${name}_program
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
      -DBUILD_TESTING=OFF
      ${ARGN}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target fifteen
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
  )
endfunction()

if(FIFTEEN_PACKAGE_WINDOWS)
  fifteen_cross_build(windows mingw-w64-x86_64.cmake)
  list(APPEND CPACK_GENERATOR ZIP)
endif()
if(FIFTEEN_PACKAGE_ARM64)
  # Built as the arm64 preset builds it, so that it gives the same bytes.
  fifteen_cross_build(arm64 aarch64-linux-gnu.cmake
    -DFIFTEEN_STATIC=ON -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
endif()

# What goes into each package, by component (see doc/CMakeLists.txt), and
# where the time stamps come from, are picked per generator in
# package_each.cmake.
set(CPACK_FIFTEEN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_FIFTEEN_RELEASE_EPOCH ${FIFTEEN_RELEASE_EPOCH})

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_each.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_deb_modes.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package_checksums.cmake ${CMAKE_CURRENT_LIST_DIR}/package_owner_note.cmake)
include(CPack)

# Packages of the programs before this build are out of date: each build
# removes those that SHA256SUMS lists, so that what CPack writes next is
# listed alone.
set(package_directory ${CMAKE_BINARY_DIR})
if(CPACK_OUTPUT_FILE_PREFIX)
  set(package_directory ${CPACK_OUTPUT_FILE_PREFIX})
endif()
add_custom_target(outdated_packages ALL
  COMMAND ${CMAKE_COMMAND} -DDIRECTORY=${package_directory}
    -P ${CMAKE_CURRENT_LIST_DIR}/package_outdated.cmake
  VERBATIM)
