# The window for Windows, against the Qt of cmake/WindowsQt.cmake: remessa.exe, with Qt's
# DLLs and the plugins it loads beside it in bin/, so it runs where it is built.
include(cmake/WindowsQt.cmake)

add_subdirectory(data)
add_subdirectory(src/app)
set_target_properties(remessa PROPERTIES WIN32_EXECUTABLE ON)

# Shared DLLs, not a static Qt: under the LGPL the user may put another Qt in their place.
set(REMESSA_QT_DLLS Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll)
set(REMESSA_QT_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll)
foreach(dll ${REMESSA_QT_DLLS})
  file(COPY ${REMESSA_QT_DIR}/bin/${dll} DESTINATION ${CMAKE_BINARY_DIR}/bin)
endforeach()
foreach(plugin ${REMESSA_QT_PLUGINS})
  get_filename_component(kind ${plugin} DIRECTORY)
  file(COPY ${REMESSA_QT_DIR}/plugins/${plugin} DESTINATION ${CMAKE_BINARY_DIR}/bin/${kind})
endforeach()
