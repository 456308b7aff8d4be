# Run by CPack after each generator, and alone with `cmake -P`: when the
# build runs as a user other than root, says that the package it has just
# made cannot match a release's. CMake 3.25 records the builder's uid and
# gid as the owner of every file in a tarball or the zip (dpkg-deb makes the
# .debs' root's whoever builds them), and a release is built as root (or
# under fakeroot, which makes `id -u` 0).
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  set(package "This package")
  if(CPACK_PACKAGE_FILES)
    get_filename_component(package "${CPACK_PACKAGE_FILES}" NAME)
  endif()
  message(NOTICE "Note: ${package} cannot match a release's SHA256SUMS: a tarball or zip "
    "names its files' owner, here uid ${uid}, where a release's name root. To build packages "
    "that match, run the workflow under fakeroot: fakeroot cmake --workflow --preset package")
endif()
