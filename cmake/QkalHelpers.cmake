# Warning flags for our own targets (third-party code is never built with them).
function(qkal_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QKAL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the sources of one folder (recursively), so adding a file needs no CMake edit.
function(qkal_glob out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
