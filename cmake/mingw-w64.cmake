# 64-bit Windows, built with Debian's MinGW-w64 compiler in its posix thread
# model (the win32 model lacks std::thread and std::mutex in this
# version). The tests run under Wine.
#
#   cmake -S . -B build-mingw --toolchain cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVRAN_TARGET_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KOVRAN_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVRAN_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVRAN_TARGET_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KOVRAN_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps the 64-bit loader out of PATH, in the wine64 package's folder.
# Each build has a Wine prefix of its own, and Wine's own diagnostics stay
# off standard error; wine-run.sh starts Wine's server apart from the tests.
# Only the tests need Wine (package wine64): a build without them builds
# without it.
find_program(KOVRAN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
find_program(KOVRAN_ENV env)
if(KOVRAN_WINE AND KOVRAN_ENV)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${KOVRAN_ENV} WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KOVRAN_WINE})
endif()
