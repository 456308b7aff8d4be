# fifteen_sibling_tree(NAME PRESET <preset> DIR <folder> TARGETS <target>...
#                      [OPTIONS <cmake argument>...] [BUILD_OPTIONS <argument>...]
#                      [BYPRODUCTS <file>...])
# Configures this source again in DIR from the configure preset PRESET
# (with OPTIONS after), and builds TARGETS there at every build of this tree
# (with BUILD_OPTIONS): what this tree's toolchain does not build, such as a
# cross-built program for a package, or unit tests that need another C
# library. BYPRODUCTS are the files this tree's own rules take from there.
function(fifteen_sibling_tree name)
  cmake_parse_arguments(PARSE_ARGV 1 tree "" "PRESET;DIR" "TARGETS;OPTIONS;BUILD_OPTIONS;BYPRODUCTS")
  include(ExternalProject)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree_DIR}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} --preset ${tree_PRESET} -S <SOURCE_DIR> -B <BINARY_DIR>
      ${tree_OPTIONS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${tree_TARGETS} ${tree_BUILD_OPTIONS}
    BUILD_BYPRODUCTS ${tree_BYPRODUCTS} INSTALL_COMMAND "" BUILD_ALWAYS ON)
endfunction()
