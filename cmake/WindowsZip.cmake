# remessa-cli-<version>-windows-x86_64.zip, made with the build: the executable and the MinGW runtime DLLs it loads, stripped; the
# README's command-line section as text; the licence texts of what is in it.
set(zip_name remessa-cli-${PROJECT_VERSION}-windows-x86_64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_root ${zip_stage}/${zip_name})

# The command line's text for Windows (its places, icacls) and the licence, with Windows
# line ends for Notepad.
foreach(text ${PROJECT_SOURCE_DIR}/docs/windows/remessa-cli.txt ${PROJECT_SOURCE_DIR}/LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text})
  file(READ ${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  get_filename_component(name ${text} NAME)
  file(WRITE ${zip_stage}/${name} "${content}")
endforeach()

# The project's licence once it has one, and those of the runtime DLLs shipped with it.
set(zip_licences)
foreach(licence ${zip_stage}/LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
  if(EXISTS ${licence})
    list(APPEND zip_licences COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${zip_root}/)
  endif()
endforeach()
foreach(package gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev)
  if(EXISTS /usr/share/doc/${package}/copyright)
    list(APPEND zip_licences COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright
      ${zip_root}/licencas/${package}.txt)
  endif()
endforeach()

set(zip_dlls)
foreach(dll ${remessa_runtime_dlls})
  get_filename_component(dll_name ${dll} NAME)
  list(APPEND zip_dlls COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${zip_root}/${dll_name} ${dll})
endforeach()

set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_root} ${CMAKE_BINARY_DIR}/${zip_name}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}/licencas
  COMMAND ${CMAKE_STRIP} -o ${zip_root}/remessa-cli.exe $<TARGET_FILE:remessa-cli>
  ${zip_dlls}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_stage}/remessa-cli.txt ${zip_root}/
  ${zip_licences}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage}
    ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${zip_name}.zip --format=zip ${zip_name}
  DEPENDS remessa-cli ${zip_stage}/remessa-cli.txt ${remessa_runtime_dlls}
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${zip_file})
