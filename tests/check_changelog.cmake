# Fails unless cmake/debian/changelog.cmake turns the fixture CHANGELOG.md,
# in Keep a Changelog's form with an Unreleased section, sections of several
# kinds and a link definition, into exactly the Debian changelog beside it.
#   cmake -DCONVERTER=<changelog.cmake> -DFIXTURES=<folder> -DOUTPUT=<file> -P check_changelog.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${FIXTURES}/CHANGELOG.md -DOUTPUT=${OUTPUT}
  -DPACKAGE=fifteen "-DMAINTAINER=Someone <someone@example.invalid>" -P ${CONVERTER}
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${OUTPUT} made)
file(READ ${FIXTURES}/debian-changelog expected)
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "The Debian changelog made from ${FIXTURES}/CHANGELOG.md is\n${made}\n"
    "not\n${expected}")
endif()
