# Fails unless PROGRAM, stripped, is at most MAX_PERCENT per cent of the size
# of FLOOR, stripped too: the smallest program that makes the same system
# calls, built by the same compiler.
#   cmake -DSTRIP=<strip> -DPROGRAM=<program> -DFLOOR=<floor> -DMAX_PERCENT=<n>
#         -DWORK=<directory> -P check_size_budget.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(which IN ITEMS PROGRAM FLOOR)
  get_filename_component(name ${${which}} NAME)
  set(stripped ${WORK}/stripped-${name})
  execute_process(COMMAND ${STRIP} -o ${stripped} ${${which}} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STRIP} could not strip ${${which}}")
  endif()
  file(SIZE ${stripped} size_${which})
endforeach()
math(EXPR percent "(${size_PROGRAM} * 100 + ${size_FLOOR} - 1) / ${size_FLOOR}")
message(STATUS "stripped: program ${size_PROGRAM} bytes, floor ${size_FLOOR} bytes, "
               "${percent}% of it (budget ${MAX_PERCENT}%)")
if(percent GREATER MAX_PERCENT)
  message(FATAL_ERROR "${PROGRAM}, stripped, is ${percent}% of the floor's size, over the budget")
endif()
