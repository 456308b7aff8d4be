# Fails unless cmake/package/debian_changelog.cmake turns the fixture CHANGELOG.md,
# in Keep a Changelog's form with an Unreleased section, sections of several
# kinds and a link definition, into exactly the Debian changelog beside it:
# debian-changelog, its releases alone, for a release's package; and
# debian-changelog-unreleased, with the unreleased changes first, for a
# package of the tree with them.
#   cmake -DCONVERTER=<changelog.cmake> -DFIXTURES=<folder> -DOUTPUT=<file> -P check_changelog.cmake
foreach(case IN ITEMS "debian-changelog" "debian-changelog-unreleased|1.1.0+unreleased.1.0123456789ab")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 expected_file)
  set(unreleased)
  list(LENGTH case fields)
  if(fields GREATER 1)
    list(GET case 1 version)
    set(unreleased -DUNRELEASED_VERSION=${version})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${FIXTURES}/CHANGELOG.md -DOUTPUT=${OUTPUT}
    -DPACKAGE=fifteen "-DMAINTAINER=Someone <someone@example.invalid>" ${unreleased}
    -P ${CONVERTER} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${OUTPUT} made)
  file(READ ${FIXTURES}/${expected_file} expected)
  if(NOT made STREQUAL expected)
    message(FATAL_ERROR "The Debian changelog made from ${FIXTURES}/CHANGELOG.md is\n${made}\n"
      "not ${expected_file}:\n${expected}")
  endif()
endforeach()
