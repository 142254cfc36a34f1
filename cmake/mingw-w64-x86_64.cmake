# Cross-compiling for 64-bit Windows with Debian's mingw-w64, POSIX threads
# variant (std::thread and Qt's threads need it). scripts/windows.sh passes
# this file, with the Windows Qt and libraries it built as CMAKE_PREFIX_PATH
# and the native Qt's tools as QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(READER_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${READER_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${READER_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${READER_MINGW_TARGET}-windres)

# Libraries, headers and CMake packages come from the target's folders only:
# the mingw-w64 sysroot and the prefixes given in CMAKE_PREFIX_PATH, never
# the host's /usr. Programs (moc, uic, pkg-config) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${READER_MINGW_TARGET})
if(CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
