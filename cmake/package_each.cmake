# Read by CPack once for each generator. The zip is the Windows program's,
# installed from the Windows build.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_FIFTEEN_WINDOWS_DIR};fifteen;ALL;/")
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64)
endif()
