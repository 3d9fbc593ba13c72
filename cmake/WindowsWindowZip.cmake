# remessa-<version>-windows-x86_64.zip: the window and the command line, the DLLs they load
# (MinGW's runtime, Qt's, and the plugins), stripped; the Windows readme; and the licences,
# with the offer of Qt's source that the LGPL asks for.
set(zip_name remessa-${PROJECT_VERSION}-windows-x86_64)
set(zip_stage ${CMAKE_BINARY_DIR}/window-zip)
set(zip_root ${zip_stage}/${zip_name})

# Windows line ends, for Notepad.
function(remessa_windows_text source destination)
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/windows/README-Windows.txt ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows)
remessa_windows_text(${PROJECT_SOURCE_DIR}/docs/windows/README-Windows.txt ${zip_stage}/README-Windows.txt)

# Where Qt's source is and how this Qt was made from it, so that a user can build another.
file(READ ${REMESSA_QT_DIR}/debian-version qt_debian_version)
string(STRIP "${qt_debian_version}" qt_debian_version)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows --flags
  OUTPUT_VARIABLE qt_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\n    " qt_flags "${qt_flags}")
file(WRITE ${zip_stage}/QT-SOURCE.txt
"Qt in this folder\n"
"=================\n"
"Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll and styles\\qwindowsvistastyle.dll\n"
"are Qt 6.4.2, under the GNU Lesser General Public License version 3 (LGPL-3.0-only.txt,\n"
"which builds on GPL-3.0-only.txt; other files of Qt name their own licences, listed in\n"
"debian-copyright.txt). They are built unchanged from Debian's source package qt6-base,\n"
"version ${qt_debian_version}, whose files and SHA-256 sums are in the .dsc file beside this one.\n"
"\n"
"The source: on Debian 12, apt-get source qt6-base=${qt_debian_version}; or the same files\n"
"from Debian's archive (pool/main/q/qt6-base/, and the archive's snapshot service for\n"
"older versions). For three years from the release of this program its distributor will\n"
"also give that source, on request, for no more than the cost of sending it.\n"
"\n"
"It was configured for x86_64-w64-mingw32 (MinGW-w64 GCC 12, POSIX threads) with:\n"
"    ${qt_flags}\n"
"\n"
"Using another Qt: the programs load Qt from the DLLs beside them. A Qt 6 of the same or a\n"
"later 6.x version, built with the same compiler, put in their place, is the one used.\n")

set(zip_licences
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/zip/LICENSE ${zip_root}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${REMESSA_QT_DIR}/licenses ${zip_root}/licencas/qt
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_stage}/QT-SOURCE.txt ${zip_root}/licencas/qt/)
foreach(package gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev fonts-liberation2)
  if(EXISTS /usr/share/doc/${package}/copyright)
    list(APPEND zip_licences COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright
      ${zip_root}/licencas/${package}.txt)
  endif()
endforeach()

set(zip_binaries)
foreach(dll ${remessa_runtime_dlls})
  get_filename_component(dll_name ${dll} NAME)
  list(APPEND zip_binaries COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${zip_root}/${dll_name} ${dll})
endforeach()
foreach(dll ${REMESSA_QT_DLLS})
  list(APPEND zip_binaries COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${zip_root}/${dll} ${REMESSA_QT_DIR}/bin/${dll})
endforeach()
foreach(plugin ${REMESSA_QT_PLUGINS})
  get_filename_component(kind ${plugin} DIRECTORY)
  list(APPEND zip_binaries COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}/${kind}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${zip_root}/${plugin} ${REMESSA_QT_DIR}/plugins/${plugin})
endforeach()

set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_root} ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}/licencas
  COMMAND ${CMAKE_STRIP} -o ${zip_root}/remessa.exe $<TARGET_FILE:remessa>
  COMMAND ${CMAKE_STRIP} -o ${zip_root}/remessa-cli.exe $<TARGET_FILE:remessa-cli>
  ${zip_binaries}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_stage}/README-Windows.txt ${CMAKE_BINARY_DIR}/zip/remessa-cli.txt ${zip_root}/
  ${zip_licences}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage}
    ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  DEPENDS remessa remessa-cli windows-zip ${zip_stage}/README-Windows.txt ${zip_stage}/QT-SOURCE.txt
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(windows-window-zip ALL DEPENDS ${zip_file})
