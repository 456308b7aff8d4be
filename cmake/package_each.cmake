# Read by CPack once for each generator.

# Time stamps come from the commit, so that two builds of it give the same
# bytes: SOURCE_DATE_EPOCH if the caller set it, else the time of the last
# commit, else (sources without git) the date of the newest CHANGELOG.md
# entry, at midnight UTC.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_FIFTEEN_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR epoch STREQUAL "")
    file(STRINGS ${CPACK_FIFTEEN_SOURCE_DIR}/CHANGELOG.md entry REGEX "^## " LIMIT_COUNT 1)
    string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+" day "${entry}")
    execute_process(COMMAND date -u -d ${day} +%s
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# Each package takes the program and the documents in the form its users
# expect; the zip takes the Windows program, installed from the Windows build.
set(build ${CPACK_FIFTEEN_BUILD_DIR})
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(build ${CPACK_FIFTEEN_WINDOWS_DIR})
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64)
endif()
set(documents documents)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(documents debian)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${build};fifteen;program;/;${build};fifteen;${documents};/")
