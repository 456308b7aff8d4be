# The shipped Linux program for 64-bit Arm: static, with musl (see
# musl.cmake), cross-built by clang and linked by the cross toolchain's GNU
# ld (binutils-aarch64-linux-gnu); it runs under qemu-user
# (aarch64.cmake).
set(FIFTEEN_AARCH64_ROOT /usr/lib/aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/aarch64.cmake)

set(FIFTEEN_MUSL_TARGET aarch64-linux-musl)
set(FIFTEEN_GNU_TARGET aarch64-linux-gnu)
set(FIFTEEN_MUSL_PACKAGE musl-dev:arm64)
set(FIFTEEN_BINUTILS_PREFIX /usr/bin/aarch64-linux-gnu-)
set(FIFTEEN_BINUTILS_PACKAGES binutils-aarch64-linux-gnu)
set(FIFTEEN_CROSS_SUFFIX -arm64-cross)
# GNU ld gives a RELRO segment pages of its own, padding the file to
# aarch64's largest page size, 64 KiB; but only a dynamic linker makes that
# segment read-only, never musl's static start-up, so the pages would buy
# nothing, and the program is linked without one.
set(FIFTEEN_MUSL_LINKER_FLAGS -Wl,-z,norelro)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
