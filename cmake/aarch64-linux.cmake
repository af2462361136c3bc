# 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 with a 64-bit system), built
# with Debian's cross compiler. The tests run under qemu-user with the cross
# sysroot's loader and libraries.
#
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KOVRAN_TARGET_TRIPLE aarch64-linux-gnu)
set(KOVRAN_SYSROOT /usr/${KOVRAN_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${KOVRAN_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KOVRAN_TARGET_TRIPLE}-g++)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH ${KOVRAN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs start through the sysroot's own loader, which finds the
# target's libraries there. qemu's -L would do that too, but it also sends
# every absolute path that exists in the sysroot there, "/" itself
# included, so a program that walks a path from the root folder would find
# the sysroot's folders instead of the machine's. Only the tests need it
# (package qemu-user): a build without them builds without it.
find_program(KOVRAN_QEMU qemu-aarch64)
if(KOVRAN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOVRAN_QEMU} ${KOVRAN_SYSROOT}/lib/ld-linux-aarch64.so.1
      --library-path ${KOVRAN_SYSROOT}/lib)
endif()
