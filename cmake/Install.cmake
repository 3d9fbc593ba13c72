# What `cmake --install` puts in place; the desktop files and icons come from data/.
# The programs of the package, one name each; a name without a target is skipped.
foreach(program remessa remessa-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT remessa)
  endif()
endforeach()

# The message-store simulator only when asked for: cmake --install build --component simulator
install(TARGETS message-store-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT simulator EXCLUDE_FROM_ALL)
