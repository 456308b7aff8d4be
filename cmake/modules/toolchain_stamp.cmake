# A build tree follows its toolchain: when a Debian package the tree builds
# with changes version (an upgrade of the compiler, binutils, the C library,
# the C++ library's headers, Dragonbox), the next build rebuilds every object
# and program before it writes anything from them. Ninja cannot see that by
# itself: it knows nothing of the libraries a link reads, and a package's
# files keep the dates Debian built them on, older than the tree. So each
# build first writes <build>/toolchain.stamp, one "PACKAGE VERSION" a line,
# rewriting it only when a version differs, and every object and link
# depends on it. The package record of a release (package_release_files.cmake)
# takes the versions from each tree's stamp, so it names what built the
# programs in it.
#
# Configuring includes this file and calls fifteen_follow_toolchain() once
# every target exists. Which packages a tree builds with is settled then,
# from the files configuring can name: the compiler and the programs it runs,
# the binary tools, the shared libraries each is linked with
# (components.cmake), and in each folder the compiler searches for headers
# and libraries the files that tell whose folder it is (the C library's
# stdio.h and libc.a, the C++ library's <new>, the compiler's stddef.h, ...).
# Run as a script, it does the parts that need script mode:
#   cmake -DFILES=<file listing files> -P toolchain_stamp.cmake
#       prints the Debian packages that hold those files and, for each
#       program among them, the libraries it is linked with, one a line
#   cmake -DPACKAGES=<package,...> -DSTAMP=<file> -P toolchain_stamp.cmake
#       writes the packages' versions to the stamp, if they differ from it

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  include(${CMAKE_CURRENT_LIST_DIR}/components.cmake)
  if(DEFINED FILES)
    file(STRINGS ${FILES} files)
    fifteen_tool_files("${files}" files)
    fifteen_debian_packages("${files}" packages)
    list(JOIN packages "\n" packages)
    message("${packages}")
  else()
    string(REPLACE "," ";" packages "${PACKAGES}")
    # dpkg-query by name, from PATH, as the build finds it.
    execute_process(COMMAND dpkg-query -W -f "\${Package} \${Version}\\n" ${packages}
      OUTPUT_VARIABLE versions RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-query could not tell the versions of the toolchain's packages "
        "(${packages}); if one was removed, configure the tree again")
    endif()
    # A package installed for two architectures (musl-dev and
    # musl-dev:arm64) is listed twice, at the same version.
    string(REGEX MATCHALL "[^\n]+" versions "${versions}")
    list(REMOVE_DUPLICATES versions)
    list(SORT versions)
    list(JOIN versions "\n" versions)
    file(WRITE ${STAMP}.new "${versions}\n")
    file(COPY_FILE ${STAMP}.new ${STAMP} ONLY_IF_DIFFERENT)
    file(REMOVE ${STAMP}.new)
  endif()
  return()
endif()

# Every target this tree compiles or links, in every folder.
function(fifteen_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    fifteen_targets_below(${folder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(fifteen_follow_toolchain)
  find_program(dpkg_query dpkg-query)
  if(NOT dpkg_query)
    return()
  endif()
  set(files ${CMAKE_CXX_COMPILER} ${CMAKE_C_COMPILER} ${CMAKE_LINKER} ${CMAKE_AR} ${CMAKE_RANLIB}
    ${CMAKE_STRIP} ${FIFTEEN_MUSL_LINKED_FILES})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(program IN ITEMS cc1plus cc1 collect2 lto-wrapper lto1 as ld)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=${program}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}")
        # A program the compiler finds on PATH.
        find_program(path_of_${program} ${path} NO_CACHE)
        set(path ${path_of_${program}})
      endif()
      list(APPEND files ${path})
    endforeach()
  endif()
  # A musl tree's links name each file they read (musl.cmake), and search
  # none of the compiler's folders.
  set(library_folders ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(FIFTEEN_MUSL_LINKED_FILES)
    set(library_folders)
  endif()
  foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES FIFTEEN_DRAGONBOX_INCLUDE_DIR
                          library_folders)
    foreach(marker IN ITEMS new __config __config_site stdio.h stddef.h linux/types.h windows.h
                            dragonbox/dragonbox.h crt1.o crt2.o libc.a libc.so.6 libgcc.a
                            libstdc++.a libstdc++.so.6 libmsvcrt.a libkernel32.a)
      if(EXISTS ${folder}/${marker})
        list(APPEND files ${folder}/${marker})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(JOIN files "\n" files)
  file(WRITE ${CMAKE_BINARY_DIR}/toolchain.files "${files}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFILES=${CMAKE_BINARY_DIR}/toolchain.files
    -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ERROR_VARIABLE packages COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" packages "${packages}")
  list(JOIN packages "," packages)

  set(stamp ${CMAKE_BINARY_DIR}/toolchain.stamp)
  add_custom_target(toolchain_stamp
    COMMAND ${CMAKE_COMMAND} -DPACKAGES=${packages} -DSTAMP=${stamp}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    BYPRODUCTS ${stamp}
    COMMENT "Checking the versions of the toolchain's packages"
    VERBATIM)
  fifteen_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "OBJECT_LIBRARY")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stamp})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
        ${stamp})
    endforeach()
  endforeach()
endfunction()
