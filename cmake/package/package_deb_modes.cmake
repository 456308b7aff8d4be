# Run by CPack after each generator, before the checksums: a .deb is an ar
# archive of debian-binary, control.tar.gz and data.tar.gz, and CPack gives
# each member the mode of the file it wrote for it, so the builder's umask.
# Each member's mode is set to rw-r--r--, as dpkg-deb writes it. An ar
# member's 60-byte header holds its mode in 8 bytes at offset 40 and its size
# in 10 bytes at offset 48; the member's bytes follow, padded to an even count.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode)
file(WRITE ${mode_file} "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${package} end)
  file(READ ${package} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(header 8)
  while(header LESS end)
    file(READ ${package} fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${header}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE ${mode_file} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
file(REMOVE ${mode_file})
