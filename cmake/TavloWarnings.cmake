# Warnings for our own targets only; third-party headers come in as SYSTEM.
# The test build (sanitizers, GCC) makes them errors, so none comes back;
# other builds, and other compilers whose warnings differ, only show them.
if(TAVLO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tavlo_werror_default ON)
else()
  set(tavlo_werror_default OFF)
endif()
option(TAVLO_WERROR "Make warnings in the project's own code errors" ${tavlo_werror_default})

function(tavlo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(TAVLO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
