# The release this source is: the newest dated entry of CHANGELOG.md, which
# must name the project's version, as the manual page's title must. Sets
# FIFTEEN_RELEASE_DATE (YYYY-MM-DD) and FIFTEEN_RELEASE_EPOCH, its midnight
# UTC in seconds: the time stamp of every file in the packages unless
# SOURCE_DATE_EPOCH is set, so a clone and a source archive of the same
# release give the same bytes. An "## [Unreleased]" section above it is not
# a release and changes neither.
#
# Configuring reads these files, and the licence for the copyright file
# (doc/), so a change to any of them configures again at the next build,
# and a version that no longer agrees fails it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/doc/fifteen.1
  ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest
  REGEX "^## \\[[0-9][^]]*\\] - [0-9]+-[0-9]+-[0-9]+$" LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/fifteen.1 title REGEX "^\\.TH " LIMIT_COUNT 1)
string(REPLACE "." "\\." version "${PROJECT_VERSION}")
string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+$" FIFTEEN_RELEASE_DATE "${newest}")
if(NOT newest MATCHES "^## \\[${version}\\] - " OR NOT title MATCHES "\"fifteen ${version}\"")
  message(FATAL_ERROR "The version is ${PROJECT_VERSION}, but the newest release in CHANGELOG.md "
    "is \"${newest}\" and the manual page's title is \"${title}\"")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)
fifteen_epoch_seconds(${FIFTEEN_RELEASE_DATE} FIFTEEN_RELEASE_EPOCH)
