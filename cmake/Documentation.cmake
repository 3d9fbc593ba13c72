# What the package documents itself with: the manual pages (from docs/man/*.scd,
# written with scdoc at build time), the licence, the machine-readable copyright
# file, the changelog made from CHANGELOG.md, and bash completion for remessa-cli.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)

set(changelog_md ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_md})
remessa_latest_release(${changelog_md} release_version release_date)
if(NOT release_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is ${release_version}, the project is ${PROJECT_VERSION}")
endif()
set(REMESSA_RELEASE_DATE ${release_date})
remessa_rfc2822_date(${release_date} ignored)
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" ignored "${release_date}")
math(EXPR y "${CMAKE_MATCH_1}")
math(EXPR m "${CMAKE_MATCH_2}")
math(EXPR d "${CMAKE_MATCH_3}")
remessa_days_from_civil(${y} ${m} ${d} release_days)
# The pages carry the release's date, not the build's, so a rebuild gives the same bytes.
math(EXPR release_epoch "${release_days} * 86400")

set(doc_out ${CMAKE_BINARY_DIR}/doc)
set(doc_files)

# page -> component; the simulator's page goes with the simulator.
foreach(entry remessa:remessa remessa-cli:remessa message-store-sim:simulator)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 component)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd)
  set(roff ${doc_out}/man/${page}.1)
  add_custom_command(OUTPUT ${roff} ${roff}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch} sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC} ${source} ${roff}
    COMMAND ${GZIP} -9 -n -f -k ${roff}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND doc_files ${roff}.gz)
  if(component STREQUAL "simulator")
    install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT simulator EXCLUDE_FROM_ALL)
  else()
    install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT remessa)
  endif()
endforeach()
set(REMESSA_MAN_FOLDER ${doc_out}/man)

# Debian's changelog.gz of a native package, from the hand-kept CHANGELOG.md.
set(changelog ${doc_out}/changelog)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${changelog_md} -DOUT=${changelog} -DPACKAGE=remessa
          "-DMAINTAINER=${REMESSA_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND ${GZIP} -9 -n -f ${changelog}
  DEPENDS ${changelog_md} ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake ${PROJECT_SOURCE_DIR}/cmake/ReleaseDate.cmake
  VERBATIM)
list(APPEND doc_files ${changelog}.gz)
add_custom_target(remessa_docs ALL DEPENDS ${doc_files})

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/remessa)
install(FILES ${changelog}.gz DESTINATION ${docdir} COMPONENT remessa)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${docdir} COMPONENT remessa)
install(FILES ${PROJECT_SOURCE_DIR}/data/bash-completion/remessa-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT remessa)
