# Linking the C++ runtime into the programs themselves. With libstdc++ as a shared library
# every start pays for loading it and for its symbol relocations: about as much again as
# starting /bin/true, before main runs. Sanitizer and fuzzer builds keep the shared runtime,
# which their own runtimes expect. --as-needed leaves out the libm that the compiler driver
# names for the C++ runtime: the programs call nothing of it, and each library loaded at start
# costs its own opens, maps and relocations.
function(tremona_fast_start target)
  if(NOT APPLE AND NOT TREMONA_SANITIZE AND NOT TREMONA_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  endif()
endfunction()
