# Cross build for Linux on 64-bit Arm with Debian's cross compilers
# (g++-aarch64-linux-gnu), with glibc; programs it builds run under
# qemu-user (aarch64.cmake).
set(FIFTEEN_AARCH64_ROOT /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/aarch64.cmake)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs are linked statically, so that qemu needs no aarch64 C library to
# run them, and the program needs none where it is installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
