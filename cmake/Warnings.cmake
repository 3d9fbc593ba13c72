# Project-wide warning and sanitizer flags, applied per target.
function(remessa_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(REMESSA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(REMESSA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
