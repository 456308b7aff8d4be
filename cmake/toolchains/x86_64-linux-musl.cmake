# The shipped Linux program for x86-64: static, with musl (see musl.cmake).
# It runs on the machine that builds it, so this is no cross build.
set(FIFTEEN_MUSL_TARGET x86_64-linux-musl)
set(FIFTEEN_GNU_TARGET x86_64-linux-gnu)
set(FIFTEEN_MUSL_PACKAGE musl-dev)
set(FIFTEEN_BINUTILS_PREFIX /usr/bin/)
set(FIFTEEN_BINUTILS_PACKAGES binutils-x86-64-linux-gnu libbinutils libctf0)
set(FIFTEEN_CROSS_SUFFIX "")
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
