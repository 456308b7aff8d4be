# Read by CPack once for each generator (TGZ, ZIP).

# Every time stamp is the release's (see release.cmake), unless the caller
# set SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FIFTEEN_RELEASE_EPOCH})
endif()

# Each package takes the program of its system and the documents. The cross
# builds are in <build>/windows and <build>/arm64 (see packaging.cmake). The
# Windows build installs both for the zip, with the documents beside the
# program; the aarch64 tarball takes its program from the aarch64 build and
# its documents, the same on every Linux, from this one.
set(program_build ${CPACK_FIFTEEN_BUILD_DIR})
set(documents_build ${CPACK_FIFTEEN_BUILD_DIR})
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(program_build ${CPACK_FIFTEEN_BUILD_DIR}/windows)
  set(documents_build ${CPACK_FIFTEEN_BUILD_DIR}/windows)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64)
elseif(CPACK_FIFTEEN_PROCESSOR STREQUAL "aarch64")
  set(program_build ${CPACK_FIFTEEN_BUILD_DIR}/arm64)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-Linux-aarch64)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${program_build};fifteen;program;/;${documents_build};fifteen;documents;/")

# The archive would list its files in the order the file system gives them
# when CPack reads the staging folder. So each project's component is staged
# on its own: CPack lists a component's files sorted by name, and puts the
# components, in name order (documents before program), into one archive
# under the package's folder.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL_IN_ONE_PACKAGE ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The component that each of the projects above installs.
set(CPACK_COMPONENTS_PROGRAM program)
set(CPACK_COMPONENTS_DOCUMENTS documents)
