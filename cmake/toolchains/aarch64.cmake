# What both toolchains for Linux on 64-bit Arm share: the system; the root,
# FIFTEEN_AARCH64_ROOT, which a toolchain file sets before it includes this
# and which becomes CMAKE_FIND_ROOT_PATH here, searched as cross_root.cmake
# says; and qemu-user (qemu-user-static) to run what they build, with no
# binfmt registration needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_FIND_ROOT_PATH ${FIFTEEN_AARCH64_ROOT})
include(${CMAKE_CURRENT_LIST_DIR}/cross_root.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/emulators.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FIFTEEN_QEMU_AARCH64})
