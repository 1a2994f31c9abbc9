# Warnings for our own targets only; third-party headers come in as system includes.
add_library(tremona_warnings INTERFACE)
target_compile_options(tremona_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(TREMONA_WERROR)
  target_compile_options(tremona_warnings INTERFACE -Werror)
endif()
