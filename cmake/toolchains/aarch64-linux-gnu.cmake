# Cross build for Linux on 64-bit Arm with Debian's cross compilers
# (g++-aarch64-linux-gnu); programs it builds run under qemu-user
# (qemu-user-static), with no binfmt registration needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs are linked statically, so that qemu needs no aarch64 C library to
# run them, and the program needs none where it is installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/emulators.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FIFTEEN_QEMU_AARCH64})
