# What each cross toolchain here does with its root, CMAKE_FIND_ROOT_PATH,
# which it sets first: headers, libraries and CMake packages are found there
# alone, and programs on this machine, which runs the build.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
