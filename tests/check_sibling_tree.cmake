# Fails unless the sibling tree NAME (fifteen_sibling_tree) is built again
# at every build of this tree, once it has been built: Ninja keeps no stamp
# of its build step, so it runs that step each time, and a change to the
# source reaches the tree's programs; and with CLEAN_FIRST, unless the step
# builds them from clean, so that what it gives was built by the machine's
# toolchain as it is now.
#   cmake -DNINJA=<ninja> -DTREE=<this tree> -DSTAMP_DIR=<the step stamps' folder>
#         -DNAME=<name> [-DCLEAN_FIRST=ON] -P check_sibling_tree.cmake
set(ENV{LC_ALL} C)
if(NOT EXISTS ${STAMP_DIR}/${NAME}-configure)
  message(FATAL_ERROR "${NAME} has not been built in ${TREE}: there is no ${STAMP_DIR}/${NAME}-configure")
endif()
if(EXISTS ${STAMP_DIR}/${NAME}-build)
  message(FATAL_ERROR "${NAME} is not built at every build of ${TREE}: its build step left "
    "${STAMP_DIR}/${NAME}-build, and is done until that is out of date")
endif()
execute_process(COMMAND ${NINJA} -C ${TREE} -t commands -s ${STAMP_DIR}/${NAME}-build
  OUTPUT_VARIABLE command RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT command MATCHES " --build ")
  message(FATAL_ERROR "${NINJA} gives no build step of ${NAME} in ${TREE}: ${command}")
endif()
if(CLEAN_FIRST AND NOT command MATCHES " --clean-first( |\n|$)")
  message(FATAL_ERROR "${NAME} is not built from clean: ${command}")
endif()
message(STATUS "${NAME}: ${command}")
