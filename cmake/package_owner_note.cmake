# Run by CPack after each generator, once SHA256SUMS is written, and alone
# with `cmake -P`: when the build runs as a user other than root, says that
# its packages cannot match a release's. CMake 3.25 records the builder's
# uid and gid as the owner of every file in the tarballs and the zip, and a
# release is built as root (or under fakeroot, which makes `id -u` 0).
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(NOTICE "Note: these packages cannot match a release's SHA256SUMS: the tarballs and the "
    "zip name their files' owner, here uid ${uid}, where a release's name root. To build "
    "packages that match, run the workflow under fakeroot: "
    "fakeroot cmake --workflow --preset package")
endif()
