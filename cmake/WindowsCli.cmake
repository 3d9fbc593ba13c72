# The Windows build: the Qt-free libraries, remessa-cli, their unit tests (run under
# Wine) and the zip; with REMESSA_WINDOWS_WINDOW (the windows-window preset) the window
# too, against a Qt for Windows built from Debian's source (cmake/WindowsWindow.cmake).
option(REMESSA_WINDOWS_WINDOW "Build the window for Windows too (needs Qt for Windows)" OFF)
if(NOT REMESSA_GTEST_SOURCE)
  set(REMESSA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built with the cross compiler")
endif()

# Debian's hardening flags are for ELF (RELRO, stack-clash probes that MinGW's SEH unwinder
# cannot take); the Windows executable gets the PE ones: ASLR with high entropy, and DEP.
add_compile_options(-Wformat -Werror=format-security)
add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)

# Wine's odbc32.dll forwards the wide ODBC calls to the host's unixODBC.
add_library(PkgConfig::ODBC INTERFACE IMPORTED)
set_target_properties(PkgConfig::ODBC PROPERTIES INTERFACE_LINK_LIBRARIES odbc32)

# Every program and the runtime DLLs in one folder, so each runs as it is found.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(remessa_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The MinGW runtime ${dll} was not found; install g++-mingw-w64-x86-64-posix")
  endif()
  file(REAL_PATH "${found}" found)
  file(COPY "${found}" DESTINATION ${CMAKE_BINARY_DIR}/bin)
  list(APPEND remessa_runtime_dlls "${found}")
endforeach()

add_subdirectory(src/common)
add_subdirectory(src/batch)
add_subdirectory(src/gateway)
add_subdirectory(src/dispatch)
add_subdirectory(src/cli)
if(REMESSA_WINDOWS_WINDOW)
  include(cmake/WindowsWindow.cmake)
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${REMESSA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/windows)

include(cmake/WindowsZip.cmake)
if(REMESSA_WINDOWS_WINDOW)
  include(cmake/WindowsWindowZip.cmake)
endif()
