# Read by CPack once for each generator.

# Every time stamp is the release's (see release.cmake), unless the caller
# set SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FIFTEEN_RELEASE_EPOCH})
endif()

# Each package takes the program of its system and the documents in the
# form its users expect. The cross builds are in <build>/windows and
# <build>/arm64 (see packaging.cmake). The Windows build installs both for
# the zip, with the documents beside the program; the aarch64 packages take
# their program from the aarch64 build and their documents, the same on
# every Linux, from this one.
set(program_build ${CPACK_FIFTEEN_BUILD_DIR})
set(documents_build ${CPACK_FIFTEEN_BUILD_DIR})
set(documents documents)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(documents debian)
endif()
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(program_build ${CPACK_FIFTEEN_BUILD_DIR}/windows)
  set(documents_build ${CPACK_FIFTEEN_BUILD_DIR}/windows)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64)
elseif(CPACK_FIFTEEN_PROCESSOR STREQUAL "aarch64")
  set(program_build ${CPACK_FIFTEEN_BUILD_DIR}/arm64)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-Linux-aarch64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# A .deb names, in Built-Using, the source packages and versions whose code
# its static program contains (see components.cmake): those of the archives
# and objects it was linked with, and of the headers whose code its sources
# compiled in. CPack 3.25 has no variable for the field, but writes the
# Source field as given, so the field follows on a line of its own.
if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_FIFTEEN_MODULES_DIR}/components.cmake)
  fifteen_program_files(${CPACK_FIFTEEN_NINJA} ${program_build} files)
  fifteen_debian_packages("${files}" packages)
  fifteen_package_versions("${packages}" "\${source:Package} (= \${source:Version})\n" sources)
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  list(JOIN sources ", " built_using)
  if(built_using)
    set(CPACK_DEBIAN_PACKAGE_SOURCE "${CPACK_PACKAGE_NAME}\nBuilt-Using: ${built_using}")
  endif()
endif()

set(CPACK_INSTALL_CMAKE_PROJECTS
  "${program_build};fifteen;program;/;${documents_build};fifteen;${documents};/")
# The tarball and the zip would list their files in the order the file
# system gives them when CPack reads the staging folder. So each project's
# component is staged on its own: CPack lists a component's files sorted by
# name, and puts the components, in name order, into one archive under the
# package's folder.
if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL_IN_ONE_PACKAGE ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The component that each of the projects above installs.
  set(CPACK_COMPONENTS_PROGRAM program)
  set(CPACK_COMPONENTS_DOCUMENTS documents)
endif()
