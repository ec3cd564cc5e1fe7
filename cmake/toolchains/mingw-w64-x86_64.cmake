# Cross-builds the 64-bit Windows executable on Linux with Debian's MinGW-w64 compilers (the
# posix thread model, which provides std::thread and pthreads through winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVATINE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVATINE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVATINE_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${CORVATINE_MINGW_PREFIX}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVATINE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

