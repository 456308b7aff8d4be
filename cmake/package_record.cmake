# Run by CPack after each generator, before the checksums: writes the record
# of what built the packages, CPACK_FIFTEEN_RECORD_NAME beside them, in the
# spirit of Debian's .buildinfo: the Debian release, and each Debian package (with its exact
# version) that holds a file the builds read: the toolchains, their shared
# libraries, what the linker put into each program and the headers it was
# compiled with (components.cmake), and gzip and dpkg, which the packaging
# runs. It names no path and no time, so the same toolchain gives the same
# bytes. Check a machine against it before rebuilding with
#   cmake -DRECORD=<record> -P cmake/check_record.cmake
include(${CPACK_FIFTEEN_CMAKE_DIR}/components.cmake)
set(files)
foreach(tree IN ITEMS . windows arm64)
  if(EXISTS ${CPACK_FIFTEEN_BUILD_DIR}/${tree}/CMakeCache.txt)
    fifteen_build_files(${CPACK_FIFTEEN_BUILD_DIR}/${tree} tree_files)
    list(APPEND files ${tree_files})
  endif()
endforeach()
foreach(program IN ITEMS gzip dpkg)
  find_program(path_${program} ${program})
  if(path_${program})
    list(APPEND files ${path_${program}})
  endif()
endforeach()
fifteen_debian_packages("${files}" packages)
fifteen_package_versions("${packages}" " \${Package} (= \${Version}),\n" versions)
list(SORT versions)
list(JOIN versions "\n" versions)
string(REGEX REPLACE ",$" "" versions "${versions}")

fifteen_system_release(release)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${CPACK_FIFTEEN_PACKAGE_DIR}/${CPACK_FIFTEEN_RECORD_NAME} "Format: 1.0
Source: ${CPACK_PACKAGE_NAME}
Version: ${CPACK_PACKAGE_VERSION}
Build-Release: ${release}
Build-Architecture: ${architecture}
Installed-Build-Depends:
${versions}
")
