# Fails unless PROGRAM imports only DLLs that every Windows installation has,
# so that it runs without a MinGW runtime beside it.
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P check_imports.cmake
set(ENV{LC_ALL} C)  # the tool's output is read in the C locale
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

if(NOT headers MATCHES "file format pei-x86-64" OR NOT headers MATCHES "Subsystem[\t ]+00000003")
  message(FATAL_ERROR "${PROGRAM} is not a 64-bit console program")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${PROGRAM}")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which is not a system DLL")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
