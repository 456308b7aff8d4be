# Fails if PROGRAM, read before it is stripped, holds any part of the C++
# exception runtime or the error-category machinery: the personality routine
# that unwinding needs, throwing, the terminate handler's demangler, or
# std::system_category. The program's own code is built without exceptions
# and reports errors as std::errc, so none of these should be linked in.
#   cmake -DNM=<nm> -DPROGRAM=<program> -P check_no_exception_runtime.cmake
set(ENV{LC_ALL} C)  # the tool's output is read in the C locale
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT symbols MATCHES "main")
  message(FATAL_ERROR "${NM} ${PROGRAM} listed no symbols")
endif()
string(REGEX MATCHALL "[^\n]*(__gxx_personality|__cxa_throw|__cxa_demangle|system_category)[^\n]*"
       found "${symbols}")
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "${PROGRAM} links the exception runtime:\n  ${found}")
endif()
