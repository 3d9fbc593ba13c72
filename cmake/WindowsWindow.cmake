# The window for Windows, against the Qt of cmake/WindowsQt.cmake: remessa.exe, with Qt's
# DLLs and the plugins it loads beside it in bin/, so it runs where it is built.
include(cmake/WindowsQt.cmake)

add_subdirectory(data)
add_subdirectory(src/app)
set_target_properties(remessa PROPERTIES WIN32_EXECUTABLE ON)

# The window's face travels with it: Windows' own "MS Sans Serif" is a raster font that Qt
# draws with digits run together and blanks lost, so the program brings the Arial-metric
# face the Linux window shows, which renders whole at every dpi (app::carriedFontFamilies).
find_file(REMESSA_WINDOW_FONT LiberationSans-Regular.ttf HINTS /usr/share/fonts/truetype/liberation2
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(font_folder ${REMESSA_WINDOW_FONT} DIRECTORY)
qt_add_resources(app app_font PREFIX /fonts BASE ${font_folder} FILES ${REMESSA_WINDOW_FONT})

# Shared DLLs, not a static Qt: under the LGPL the user may put another Qt in their place.
set(REMESSA_QT_DLLS Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll)
set(REMESSA_QT_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll)
# The window tests link Qt Test; the zip leaves it out.
set(test_plugins)
foreach(dll ${REMESSA_QT_DLLS} Qt6Test.dll)
  file(COPY ${REMESSA_QT_DIR}/bin/${dll} DESTINATION ${CMAKE_BINARY_DIR}/bin)
endforeach()
foreach(plugin ${REMESSA_QT_PLUGINS} ${test_plugins})
  get_filename_component(kind ${plugin} DIRECTORY)
  file(COPY ${REMESSA_QT_DIR}/plugins/${plugin} DESTINATION ${CMAKE_BINARY_DIR}/bin/${kind})
endforeach()
