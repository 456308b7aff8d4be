# Fails unless PROGRAM is linked as its build says, read with readelf:
#   -DMACHINE=<name>   a static program for that machine (readelf's name for
#                      it: X86-64, AArch64), with no program interpreter and
#                      no dynamic section
#   -DLIBRARY=<name>   linked against that shared C++ library (libc++.so.1)
#                      and not against libstdc++
#   cmake -DREADELF=<readelf> -DPROGRAM=<program> -DMACHINE=...|-DLIBRARY=... -P check_linking.cmake
set(ENV{LC_ALL} C)  # the tool's output is read in the C locale
execute_process(COMMAND ${READELF} -h -l -d ${PROGRAM} OUTPUT_VARIABLE headers
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT headers MATCHES "Machine:")
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
if(DEFINED MACHINE)
  if(NOT headers MATCHES "Machine: +[^\n]*${MACHINE}" OR headers MATCHES "INTERP|DYNAMIC")
    message(FATAL_ERROR "${PROGRAM} is not a statically linked ${MACHINE} program:\n${headers}")
  endif()
else()
  string(REGEX MATCHALL "Shared library: \\[[^]\n]+\\]" needed "${headers}")
  list(TRANSFORM needed REPLACE "^Shared library: " "")
  list(FIND needed "[${LIBRARY}]" at)
  if(at EQUAL -1 OR needed MATCHES "libstdc\\+\\+")
    message(FATAL_ERROR "${PROGRAM} is not linked against ${LIBRARY} alone: ${needed}")
  endif()
endif()
