# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix); programs it builds run under Wine (wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Programs are linked statically, so that they run without MinGW-w64's DLLs
# beside them, and with a PE time stamp of 0, so that the same sources give
# the same bytes. (The zip's program is stripped with SOURCE_DATE_EPOCH set,
# and strip writes that time, the release's, as its stamp.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# The Debian packages of this toolchain, named once, for the packages'
# record (cmake/package/packages.cmake) and the notices and toolchain
# checks: those whose code the program contains (MinGW-w64's start-up and
# headers, GCC's runtime and C++ headers); all that can change a byte of it:
# those, binutils, and the libraries GCC computes with (GMP, MPFR and MPC
# fold constants, isl schedules loops); and, as patterns, those that only
# run the tools: the C and C++ runtimes and the compression libraries.
set(FIFTEEN_CONTAINED_PACKAGES mingw-w64-x86-64-dev mingw-w64-common gcc-mingw-w64-x86-64-posix
  g++-mingw-w64-x86-64-posix)
set(FIFTEEN_TOOLCHAIN_PACKAGES ${FIFTEEN_CONTAINED_PACKAGES} binutils-mingw-w64-x86-64 libgmp10
  libmpfr6 libmpc3 libisl23)
set(FIFTEEN_TOOL_RUNTIMES libc6 libstdc[+][+]6 libgcc-s1 zlib1g libzstd1 libjansson4)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross_root.cmake)

# Wine keeps its own prefix in the build tree and prints none of its own
# diagnostics, so that what a test sees on standard error is the program's.
# WINE_ENV is that environment, for whatever else starts Wine's tools.
include(${CMAKE_CURRENT_LIST_DIR}/emulators.cmake)
set(WINE ${FIFTEEN_WINE})
set(WINESERVER ${FIFTEEN_WINESERVER})
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(WINE_ENV /usr/bin/env WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_ENV} ${WINE})
