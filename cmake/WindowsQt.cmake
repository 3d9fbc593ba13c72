# Qt for Windows x86-64: the folder REMESSA_QT_WINDOWS names, or else the one
# scripts/build-qt-windows finds in its cache or builds there from Debian's source (the
# first build takes minutes; later ones find it at once).
set(REMESSA_QT_WINDOWS "" CACHE PATH "An installed Qt for Windows x86-64; empty: scripts/build-qt-windows provides it")
if(REMESSA_QT_WINDOWS)
  set(REMESSA_QT_DIR ${REMESSA_QT_WINDOWS})
else()
  message(STATUS "Qt for Windows: scripts/build-qt-windows (builds it from Debian's source when no cache has it)")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows
    OUTPUT_VARIABLE REMESSA_QT_DIR RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "scripts/build-qt-windows failed; see its messages above")
  endif()
endif()
if(NOT EXISTS ${REMESSA_QT_DIR}/lib/cmake/Qt6/Qt6Config.cmake)
  message(FATAL_ERROR "No Qt for Windows in ${REMESSA_QT_DIR}")
endif()
message(STATUS "Qt for Windows: ${REMESSA_QT_DIR}")

# Debian's own Qt of the same version serves the build's host tools (moc, rcc, uic).
set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake packages")
list(APPEND CMAKE_FIND_ROOT_PATH ${REMESSA_QT_DIR})
set(Qt6_DIR ${REMESSA_QT_DIR}/lib/cmake/Qt6)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
