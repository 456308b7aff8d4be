# Fails unless PROGRAM, stripped, is at most MAX_PERCENT per cent of the size
# of FLOOR, stripped too (the smallest program that makes the same system
# calls, built by the same compiler), and at most MAX_BYTES. The ceiling
# holds where the floor grows with the program, as it does when a flag of
# the toolchain pads both (a RELRO segment on aarch64 pads each to 64 KiB
# pages); and a program no larger than its floor is not what it should be:
# the two are swapped, or the floor is not the floor.
#   cmake -DSTRIP=<strip> -DPROGRAM=<program> -DFLOOR=<floor> -DMAX_PERCENT=<n>
#         -DMAX_BYTES=<n> -DWORK=<directory> -P check_size_budget.cmake
set(ENV{LC_ALL} C)
file(MAKE_DIRECTORY ${WORK})
foreach(which IN ITEMS PROGRAM FLOOR)
  set(stripped ${WORK}/stripped-${which})
  execute_process(COMMAND ${STRIP} -o ${stripped} ${${which}} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STRIP} could not strip ${${which}}")
  endif()
  file(SIZE ${stripped} size_${which})
endforeach()
math(EXPR percent "(${size_PROGRAM} * 100 + ${size_FLOOR} - 1) / ${size_FLOOR}")
message(STATUS "stripped: program ${size_PROGRAM} bytes, floor ${size_FLOOR} bytes, "
               "${percent}% of it (budget ${MAX_PERCENT}%, and ${MAX_BYTES} bytes)")
if(NOT size_PROGRAM GREATER size_FLOOR)
  message(FATAL_ERROR "${PROGRAM}, stripped, is no larger than its floor, ${FLOOR}")
elseif(percent GREATER MAX_PERCENT)
  message(FATAL_ERROR "${PROGRAM}, stripped, is ${percent}% of the floor's size, over the budget")
elseif(size_PROGRAM GREATER MAX_BYTES)
  message(FATAL_ERROR "${PROGRAM}, stripped, is ${size_PROGRAM} bytes, over the budget of "
    "${MAX_BYTES}")
endif()
