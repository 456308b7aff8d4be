# Fails unless every workflow's configure preset fails on an author or a
# deprecation warning of the project's own files: a project beside a copy of
# the presets, whose CMakeLists.txt warns before project() reads any
# toolchain, is configured with each preset, once with each kind.
#   cmake -DPRESETS=<CMakePresets.json> -DWORK=<folder> -P check_warnings_fail.cmake
set(ENV{LC_ALL} C)
file(READ ${PRESETS} presets)
string(JSON workflows LENGTH "${presets}" workflowPresets)
if(workflows EQUAL 0)
  message(FATAL_ERROR "${PRESETS} has no workflow")
endif()
math(EXPR last "${workflows} - 1")
foreach(kind_error IN ITEMS "AUTHOR_WARNING|CMake Error \\(dev\\) at CMakeLists.txt:2"
    "DEPRECATION|CMake Deprecation Error at CMakeLists.txt:2")
  string(REPLACE "|" ";" kind_error "${kind_error}")
  list(GET kind_error 0 kind)
  list(GET kind_error 1 error)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  configure_file(${PRESETS} ${WORK}/CMakePresets.json COPYONLY)
  file(WRITE ${WORK}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\n"
    "message(${kind} \"a warning of the project's own\")\nproject(warns NONE)\n")
  foreach(workflow RANGE ${last})
    string(JSON name GET "${presets}" workflowPresets ${workflow} name)
    string(JSON configure GET "${presets}" workflowPresets ${workflow} steps 0 name)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset ${configure} WORKING_DIRECTORY ${WORK}
      OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
    if(status EQUAL 0 OR NOT output MATCHES "${error}")
      message(FATAL_ERROR "The workflow ${name}, configured by the preset ${configure}, did not "
        "fail on message(${kind}) with \"${error}\" (status ${status}):\n${output}")
    endif()
  endforeach()
  message(STATUS "Each of the ${workflows} workflows fails on message(${kind})")
endforeach()
