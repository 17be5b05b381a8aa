# Warnings for the project's own targets: call korvane_warnings(target).
# KORVANE_WERROR turns them into errors; CI builds with it, since the tree
# builds without a warning.
option(KORVANE_WERROR "Treat the project's warnings as errors" OFF)

function(korvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(KORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
