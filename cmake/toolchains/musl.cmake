# What the toolchain files of the shipped Linux programs share
# (x86_64-linux-musl.cmake, aarch64-linux-musl.cmake): clang compiles the
# program against musl's headers and libc++'s, and links it statically with
# musl's C library and start-up files and GCC's runtime, libgcc, and nothing
# else (libc++'s library is built against glibc). Each file is named on the
# link line, so no library of the machine's own C library (glibc, which the
# tools and the tests use) can come in.
#
# Where each is, on Debian 12 (clang 14, libc++ 14, musl 1.2.3) and 13
# (clang 19, libc++ 19, musl 1.2.5) alike: musl's headers in
# /usr/include/<triple> and its library and start-up files in
# /usr/lib/<triple>; libc++'s headers in the folder clang++ -stdlib=libc++
# reports searching, /usr/lib/llvm-<version>/include/c++/v1, with a
# configuration (__config_site) made for glibc, which leaves musl's macro
# undefined for the build to define; libgcc as clang finds it for the GCC of
# the target (clang -print-libgcc-file-name).
#
# The including file sets first:
#   FIFTEEN_MUSL_TARGET   the target's triple, as clang and Debian's musl name it
#   FIFTEEN_GNU_TARGET    the triple of the GCC whose libgcc the program takes
#   FIFTEEN_MUSL_PACKAGE  the Debian package of that musl, for the messages
#   FIFTEEN_BINUTILS_PREFIX  where the target's GNU binutils are, up to their
#                         names: /usr/bin/, /usr/bin/aarch64-linux-gnu-
#   FIFTEEN_BINUTILS_PACKAGES  the Debian packages of those and of their own
#                         libraries (but the SFrame library, below)
#   FIFTEEN_CROSS_SUFFIX  how the Debian name of the target's GCC libraries
#                         ends: empty, or -arm64-cross
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${FIFTEEN_MUSL_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${FIFTEEN_MUSL_TARGET})
# The rest of the build asks this to know which C library a tree links.
set(FIFTEEN_MUSL ON)
# GNU ld of either target links the library of the SFrame format: part of
# libbinutils up to binutils 2.41 (Debian 12), and a package of its own,
# libsframe1, from 2.42 (Debian 13).
if(EXISTS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/libsframe.so.1)
  list(APPEND FIFTEEN_BINUTILS_PACKAGES libsframe1)
else()
  list(APPEND FIFTEEN_BINUTILS_PACKAGES libbinutils)
endif()
list(REMOVE_DUPLICATES FIFTEEN_BINUTILS_PACKAGES)

# GNU binutils for every other tool, as for the other programs: CMake would
# take LLVM's where they are installed, and the packages' bytes would then
# depend on whether they are.
foreach(tool IN ITEMS ld ar ranlib strip nm objcopy objdump readelf)
  string(TOUPPER ${tool} variable)
  string(REPLACE LD LINKER variable ${variable})
  set(CMAKE_${variable} ${FIFTEEN_BINUTILS_PREFIX}${tool} CACHE FILEPATH "The target's ${tool}" FORCE)
endforeach()

set(musl_include /usr/include/${FIFTEEN_MUSL_TARGET})
set(musl_lib /usr/lib/${FIFTEEN_MUSL_TARGET})
if(NOT EXISTS ${musl_include}/stdio.h OR NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "The Linux programs are linked with musl, and ${musl_lib}/libc.a or "
    "${musl_include}/stdio.h is missing. On Debian: apt-get install ${FIFTEEN_MUSL_PACKAGE}")
endif()

# libc++'s header folders, in the order clang searches them, as clang itself
# reports them: one on Debian, but a libc++ built with a folder for each
# target keeps its configuration header in a second.
execute_process(COMMAND clang++ -stdlib=libc++ -x c++ -E -v -o /dev/null /dev/null
  ERROR_VARIABLE search)
string(REGEX MATCHALL "\n (/[^\n]*/c\\+\\+/v1)" folders "${search}")
set(libcxx_flags "")
foreach(folder IN LISTS folders)
  string(STRIP "${folder}" folder)
  if(EXISTS ${folder}/__config OR EXISTS ${folder}/__config_site)
    file(REAL_PATH ${folder} folder)
    string(APPEND libcxx_flags " -isystem ${folder}")
  endif()
endforeach()
if(NOT libcxx_flags MATCHES "isystem")
  message(FATAL_ERROR "clang++ found no libc++ headers, which the Linux programs are compiled "
    "with. On Debian: apt-get install clang libc++-dev")
endif()

# GCC's runtime for the target, from the GCC that clang finds for it.
set(gnu_target_option "")
if(NOT FIFTEEN_GNU_TARGET STREQUAL "${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu")
  set(gnu_target_option --target=${FIFTEEN_GNU_TARGET})
endif()
execute_process(COMMAND clang ${gnu_target_option} -rtlib=libgcc -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${libgcc}" OR NOT EXISTS "${libgcc}")
  message(FATAL_ERROR "clang found no libgcc.a for ${FIFTEEN_GNU_TARGET} (it said "
    "\"${libgcc}\"); it comes with GCC for that target: apt-get install gcc, or for aarch64 "
    "g++-aarch64-linux-gnu")
endif()
file(REAL_PATH ${libgcc} libgcc)

# No standard folder of the machine's: musl's headers and libc++'s alone.
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${musl_include}")
set(CMAKE_CXX_FLAGS_INIT
  "-nostdinc -nostdinc++${libcxx_flags} -isystem ${musl_include} -D_LIBCPP_HAS_MUSL_LIBC")
# A static program from exactly these files: musl's start-up around the
# objects, then musl's C library and libgcc. The compiler's flags, which
# name the header folders, stay off the link line.
set(CMAKE_EXE_LINKER_FLAGS_INIT "--target=${FIFTEEN_MUSL_TARGET} --ld-path=${CMAKE_LINKER} \
-static -nostdlib ${FIFTEEN_MUSL_LINKER_FLAGS}")
foreach(language IN ITEMS C CXX)
  set(CMAKE_${language}_LINK_EXECUTABLE "<CMAKE_${language}_COMPILER> \
<CMAKE_${language}_LINK_FLAGS> <LINK_FLAGS> ${musl_lib}/crt1.o ${musl_lib}/crti.o <OBJECTS> \
-o <TARGET> <LINK_LIBRARIES> ${musl_lib}/libc.a ${libgcc} ${musl_lib}/crtn.o")
endforeach()
# The Debian packages of this toolchain, named once, for the record,
# Built-Using and the checks: those whose code the program contains (musl,
# libc++'s headers); all that can change a byte of it: those, the compiler
# with the libraries it generates code with, binutils, and libgcc; and, as
# patterns, those that only run the tools: the C and C++ runtimes, and the
# libraries for what these builds do not ask of them (compression, line
# editing, terminals, XML and Unicode, clang's solver and interpreter, ld's
# package notes). Their versions are those of the folders found above.
string(REGEX MATCH "/llvm-([0-9]+)/" llvm "${libcxx_flags}")
set(llvm ${CMAKE_MATCH_1})
string(REGEX MATCH "/([0-9]+)/libgcc\\.a$" gcc "${libgcc}")
set(gcc ${CMAKE_MATCH_1})
set(FIFTEEN_CONTAINED_PACKAGES ${FIFTEEN_MUSL_PACKAGE} libc++-${llvm}-dev)
set(FIFTEEN_TOOLCHAIN_PACKAGES ${FIFTEEN_CONTAINED_PACKAGES} clang-${llvm} libclang-cpp${llvm}
  libllvm${llvm} ${FIFTEEN_BINUTILS_PACKAGES} libgcc-${gcc}-dev${FIFTEEN_CROSS_SUFFIX})
set(FIFTEEN_TOOL_RUNTIMES libc6 libstdc[+][+]6 libgcc-s1 zlib1g libzstd1 liblzma5 libbsd0 libmd0
  libedit2 libtinfo6 libxml2 libxml2-[0-9]+ libicu[0-9]+ libz3-[0-9]+ libffi[0-9]+ libjansson4)
