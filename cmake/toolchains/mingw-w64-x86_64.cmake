# Cross-builds for Windows x86-64 with Debian's MinGW-w64 (the POSIX-threads flavour,
# which std::thread and std::mutex need). Programs built here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REMESSA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REMESSA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REMESSA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${REMESSA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${REMESSA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through Wine, in a prefix of the build's own, with no display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run)
