# Qt's own Brazilian Portuguese texts, built into the program as resources under
# :/translations, so the file dialog and the boxes speak Portuguese wherever the program
# runs, on Windows too, whatever is installed beside it: Debian's qtbase_pt_BR.qm (the Qt
# version the program is built with) and our own file of the texts it lacks.
find_program(REMESSA_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(REMESSA_QTBASE_PT_BR qtbase_pt_BR.qm HINTS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH)
if(NOT REMESSA_QTBASE_PT_BR)
  message(FATAL_ERROR "Qt's Brazilian Portuguese translations were not found; install qt6-translations-l10n")
endif()

function(remessa_embed_qt_translations target extra_ts)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/translations)
  get_filename_component(extra_name ${extra_ts} NAME_WE)
  set(extra_qm ${folder}/${extra_name}.qm)
  set(qtbase_qm ${folder}/qtbase_pt_BR.qm)
  add_custom_command(OUTPUT ${extra_qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${REMESSA_LRELEASE} -silent ${extra_ts} -qm ${extra_qm}
    DEPENDS ${extra_ts} VERBATIM)
  add_custom_command(OUTPUT ${qtbase_qm}
    COMMAND ${CMAKE_COMMAND} -E copy ${REMESSA_QTBASE_PT_BR} ${qtbase_qm}
    DEPENDS ${REMESSA_QTBASE_PT_BR} VERBATIM)
  set_source_files_properties(${extra_qm} ${qtbase_qm} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} ${target}_translations PREFIX /translations BASE ${folder}
    FILES ${qtbase_qm} ${extra_qm})
endfunction()
