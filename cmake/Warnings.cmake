# Project-wide warning and sanitizer flags, applied per target.
function(remessa_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(REMESSA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 misreads libstdc++'s own std::string code once it is inlined (GCC bugs
  # 105329 and 105651): -Wrestrict at any level, -Wmaybe-uninitialized at -O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)
  endif()
endfunction()

if(REMESSA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
