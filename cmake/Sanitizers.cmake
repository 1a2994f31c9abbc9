# The sanitizer build applies to everything, third-party code linked in included.
if(TREMONA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tremona_fuzzer(NAME SOURCES... LIBS ...) adds a libFuzzer target and a bounded CTest run.
function(tremona_fuzzer name)
  cmake_parse_arguments(FZ "" "SECONDS;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT TREMONA_FUZZ)
    return()
  endif()
  if(NOT FZ_SECONDS)
    set(FZ_SECONDS 60)
  endif()
  add_executable(${name} ${FZ_SOURCES})
  add_dependencies(fuzzers ${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${FZ_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME fuzz.${name}
           COMMAND ${CMAKE_COMMAND} -E env ${CMAKE_SOURCE_DIR}/scripts/run-fuzzer
                   $<TARGET_FILE:${name}> ${work} ${FZ_SECONDS} ${FZ_CORPUS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()
