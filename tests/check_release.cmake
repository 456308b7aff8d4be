# Fails unless cmake/modules/release.cmake, run on each small tree of a table, gives
# the version, release and package version the row expects, or stops with
# the error it names: what configuring a tree whose changelog breaks a rule
# must do. And two trees with the same unreleased changes get different
# package versions when one of the package's inputs differs: a file in each
# hashed folder, the changelog's wording, or a file's name.
#   cmake -DRELEASE=<release.cmake> -DWORK=<folder> -P check_release.cmake

# Each row: what it shows | the release headings of CHANGELOG.md, newest
# first ("U" for an Unreleased section with two changes, "U1" for one with
# one) | what release.cmake must print, or "error:" and a regular
# expression its message matches. TREE stands for the tree part of a
# package version: 12 hex digits.
set(rows
  "a release|1.0.0 2026-12-16|VERSION=1.0.0 DATE=2026-12-16 EPOCH=1797379200 PACKAGE_VERSION=1.0.0"
  "two releases: the newest's version and date|1.1.0 2027-02-03,1.0.0 2026-12-16|VERSION=1.1.0 DATE=2027-02-03 EPOCH=1801612800 PACKAGE_VERSION=1.1.0"
  "a version of two digits in a part|1.0.10 2026-12-17,1.0.9 2026-12-16|VERSION=1.0.10 PACKAGE_VERSION=1.0.10"
  "unreleased changes|U,1.0.0 2026-12-16|VERSION=1.0.0 DATE=2026-12-16 PACKAGE_VERSION=1.0.0\\+unreleased\\.2\\.TREE"
  "one unreleased change|U1,1.0.0 2026-12-16|VERSION=1.0.0 PACKAGE_VERSION=1.0.0\\+unreleased\\.1\\.TREE"
  "no release|U|error:names no release"
  "a version that is not three numbers|1.1 2027-02-03,1.0.0 2026-12-16|error:\"## \\[1\\.1\\] - 2027-02-03\", is not named by a version X\\.Y\\.Z"
  "a pre-release|1.1.0-rc1 2027-02-03,1.0.0 2026-12-16|error:\\[1\\.1\\.0-rc1\\].*is not named by a version"
  "two unreleased sections|U,U1,1.0.0 2026-12-16|error:has 2 \"## \\[Unreleased\\]\" sections"
  "the newest release dated as the one before|1.0.1 2026-12-16,1.0.0 2026-12-16|error:not dated after the one before it"
  "the newest release dated before the one before|1.0.1 2026-12-15,1.0.0 2026-12-16|error:not dated after the one before it"
)

# Makes the tree DIRECTORY for a row's headings.
function(make_tree directory headings)
  file(REMOVE_RECURSE ${directory})
  set(changelog "# Changelog\n\n")
  string(REPLACE "," ";" headings "${headings}")
  foreach(heading IN LISTS headings)
    if(heading STREQUAL "U")
      string(APPEND changelog "## [Unreleased]\n\n### Fixed\n\n- One.\n- Two.\n\n")
    elseif(heading STREQUAL "U1")
      string(APPEND changelog "## [Unreleased]\n\n### Fixed\n\n- One.\n\n")
    else()
      string(REPLACE " " "] - " heading "${heading}")
      string(APPEND changelog "## [${heading}\n\n### Added\n\n- A change.\n\n")
    endif()
  endforeach()
  file(WRITE ${directory}/CHANGELOG.md "${changelog}")
  foreach(file IN ITEMS doc/fifteen.1.in CMakeLists.txt CMakePresets.json README.md LICENSE THIRD-PARTY-NOTICES
                       app/main.cpp platform/src/text_form.cpp cmake/packaging.cmake)
    file(WRITE ${directory}/${file} "${file}\n")
  endforeach()
endfunction()

# Runs release.cmake on DIRECTORY; its output and status in OUT and STATUS.
function(read_release directory out status)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${directory} -P ${RELEASE}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
  set(${status} ${result} PARENT_SCOPE)
endfunction()

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 headings)
  list(GET row 2 expected)
  make_tree(${WORK}/tree "${headings}")
  read_release(${WORK}/tree output status)
  if(expected MATCHES "^error:(.*)$")
    if(status EQUAL 0 OR NOT output MATCHES "${CMAKE_MATCH_1}")
      message(FATAL_ERROR "${name}: release.cmake should stop, saying \"${CMAKE_MATCH_1}\"; it "
        "gave status ${status} and: ${output}")
    endif()
    continue()
  endif()
  string(REPEAT "[0-9a-f]" 12 tree_part)
  string(REPLACE "TREE" "${tree_part}" expected "${expected}")
  string(REPLACE " " ";" expected "${expected}")
  foreach(value IN LISTS expected)
    if(NOT status EQUAL 0 OR NOT output MATCHES "FIFTEEN_(RELEASE_)?${value}( |$)")
      message(FATAL_ERROR "${name}: release.cmake should give ${value}; it gave status ${status} "
        "and: ${output}")
    endif()
  endforeach()
endforeach()

# Trees with the same changes and one input apart are two versions.
function(package_version directory out)
  read_release(${directory} output status)
  string(REGEX MATCH "FIFTEEN_PACKAGE_VERSION=[^ ]+" version "${output}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
make_tree(${WORK}/base "U,1.0.0 2026-12-16")
package_version(${WORK}/base base)
foreach(change IN ITEMS app/main.cpp platform/src/text_form.cpp cmake/packaging.cmake
                        doc/fifteen.1.in "the changelog's wording" "a file's name")
  set(tree ${WORK}/changed)
  make_tree(${tree} "U,1.0.0 2026-12-16")
  if(change STREQUAL "the changelog's wording")
    file(READ ${tree}/CHANGELOG.md changelog)
    string(REPLACE "- One." "- One, reworded." changelog "${changelog}")
    file(WRITE ${tree}/CHANGELOG.md "${changelog}")
  elseif(change STREQUAL "a file's name")
    file(RENAME ${tree}/platform/src/text_form.cpp ${tree}/platform/src/text_forms.cpp)
  else()
    file(APPEND ${tree}/${change} ".\\\" changed\n")
  endif()
  package_version(${tree} changed)
  if(changed STREQUAL base)
    message(FATAL_ERROR "A tree with ${change} changed is ${changed}, as the tree before it")
  endif()
endforeach()

# The tree named relative to the folder the script runs in is the same tree.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=. -P ${RELEASE} WORKING_DIRECTORY ${WORK}/base
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCH "FIFTEEN_PACKAGE_VERSION=[^\n]+" relative "${output}")
if(NOT relative STREQUAL base)
  message(FATAL_ERROR "The tree named as . gives ${relative}, not ${base}: ${output}")
endif()
file(REMOVE_RECURSE ${WORK})
