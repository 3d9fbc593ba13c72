# The Debian package: `cpack` in the build folder makes remessa_<version>_<arch>.deb
# from what `cmake --install` installs by default (the simulator stays out).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME remessa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${REMESSA_MAINTAINER}")
# No Homepage field until the project has a real address.
if(REMESSA_HOMEPAGE)
  set(CPACK_PACKAGE_HOMEPAGE_URL "${REMESSA_HOMEPAGE}")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${REMESSA_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Carrega remessas de SMS no banco de mensagens")
# Under the summary, lines of at most 80 columns, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION "O operador informa o login e a senha do usuário API e escolhe um arquivo
de remessa; a ferramenta compõe uma mensagem por destinatário e a grava no
banco de mensagens, um SQL Server, no envio instantâneo ou programado em
partes. Inclui remessa-cli, que confere e envia remessas pelo terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries come from dpkg-shlibdeps; what is loaded at run time is named here:
# Qt's platform plugins, its Brazilian Portuguese texts, and the default ODBC driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc")
include(CPack)
