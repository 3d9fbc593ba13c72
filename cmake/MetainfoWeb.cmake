if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The metainfo's web addresses and the README's screenshots as they are published there,
# only once the project has an address: AppStream takes images by URL, and a placeholder
# would mislead. Sets `out` to the XML to put before <categories>, or to nothing.
function(remessa_metainfo_web homepage out)
  set(web "")
  if(homepage)
    string(CONCAT web
      "  <url type=\"homepage\">${homepage}</url>\n"
      "  <url type=\"help\">${homepage}/#command-line</url>\n"
      "  <url type=\"vcs-browser\">${homepage}</url>\n"
      "  <screenshots>\n")
    foreach(shot
        "main-window|default|A janela principal ao abrir: login, senha, envio instantâneo e registro de atividades"
        "main-window-file-dialog||A escolha do arquivo da remessa, em português"
        "small-screen||A janela numa tela de 1024 x 600, inteira na tela"
        "scaled-screen||A janela numa tela de 1920 x 1200 em escala 2")
      string(REPLACE "|" ";" shot "${shot}")
      list(GET shot 0 image)
      list(GET shot 1 kind)
      list(GET shot 2 caption)
      set(type "")
      if(kind)
        set(type " type=\"${kind}\"")
      endif()
      string(APPEND web
        "    <screenshot${type}>\n"
        "      <caption>${caption}</caption>\n"
        "      <image>${homepage}/docs/${image}.png</image>\n"
        "    </screenshot>\n")
    endforeach()
    string(APPEND web "  </screenshots>\n")
  endif()
  set(${out} "${web}" PARENT_SCOPE)
endfunction()

# As a script, for the tests: cmake -DTEMPLATE=... -DOUT=... -DHOMEPAGE=... -DREMESSA_APP_ID=...
# -DPROJECT_VERSION=... -DREMESSA_RELEASE_DATE=... -P MetainfoWeb.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  remessa_metainfo_web("${HOMEPAGE}" REMESSA_METAINFO_WEB)
  configure_file(${TEMPLATE} ${OUT} @ONLY)
endif()
