# Warnings and sanitizers that every Kavri target takes.
add_library(kavri_defaults INTERFACE)
target_compile_options(kavri_defaults INTERFACE -Wall -Wextra)
# Warnings stop the presets' builds, and so CI's; a user's own build with another compiler or level of
# optimisation still builds.
option(KAVRI_WERROR "Treat warnings as errors" OFF)
if(KAVRI_WERROR)
  target_compile_options(kavri_defaults INTERFACE -Werror)
endif()
# Fatal reports name source files; keep them relative, free of the folder the build ran in.
target_compile_options(kavri_defaults INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

set(KAVRI_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(KAVRI_SANITIZE)
  target_compile_options(kavri_defaults INTERFACE -fsanitize=${KAVRI_SANITIZE} -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=all)
  target_link_options(kavri_defaults INTERFACE -fsanitize=${KAVRI_SANITIZE})
endif()
