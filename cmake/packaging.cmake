# The packages a user downloads, made by CPack from the install rules:
#   fifteen-<version>-Linux-x86_64.tar.gz  bin/fifteen, the documents and the manual page
#   fifteen_<version>_amd64.deb            /usr/bin/fifteen and the documents in Debian's form
#   fifteen-<version>-win64.zip            fifteen.exe and the documents
# and SHA256SUMS for them, as `sha256sum -c` reads it, in CPACK_OUTPUT_FILE_PREFIX
# (the package preset sets it). Two builds of a commit give the same bytes.
# The zip holds the Windows program, so a build with FIFTEEN_PACKAGE_WINDOWS
# also cross-builds it, in <build>/windows, with the MinGW-w64 toolchain.
option(FIFTEEN_PACKAGE_WINDOWS "Cross-build the Windows program for the zip package" OFF)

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

if(FIFTEEN_PACKAGE_WINDOWS)
  include(ExternalProject)
  set(CPACK_FIFTEEN_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
  ExternalProject_Add(windows_program
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CPACK_FIFTEEN_WINDOWS_DIR}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
      -DBUILD_TESTING=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target fifteen
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
  )
  list(APPEND CPACK_GENERATOR ZIP)
endif()

# What goes into each package, by component (see doc/CMakeLists.txt), and
# where the time stamps come from, are picked per generator in
# package_each.cmake.
set(CPACK_FIFTEEN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_FIFTEEN_SOURCE_DIR ${PROJECT_SOURCE_DIR})

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_each.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_checksums.cmake)
include(CPack)
