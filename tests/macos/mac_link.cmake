# What the link checks share: the macOS link stubs, the runtime pieces that a Mac toolchain
# brings, linking one program with ld64.lld and reading what it made with llvm-otool.
# Included after sdk_sysroot.cmake, with the configuration, ARCH and OUT set.

# Sets `stubs` to the unpacked link stubs of macOS 12.0 and `runtime_source` to the folder of
# compiler-rt's file; ends the calling script with the skip line when the archive is absent.
macro(find_mac_stubs_or_skip)
  if(NOT EXISTS "${STUBS_ARCHIVE}")
    message("macOS SDK check skipped: no link stubs at ${STUBS_ARCHIVE} "
            "(set TREMONA_MACOS_SDK_DIR)")
    return()
  endif()
  unpack_mac_archive("${STUBS_ARCHIVE}" macos-link-stubs/stubs/usr/lib stubs)
  set(runtime_source "${stubs}/macos-link-stubs/compiler-rt")
  set(stubs "${stubs}/macos-link-stubs/stubs")
endmacro()

foreach(tool LINKER OTOOL LIPO AR)
  if(NOT ${tool})
    message(FATAL_ERROR "No ${tool} for the link check: install lld-14 and llvm-14 "
                        "(scripts/install-deps).")
  endif()
endforeach()

# Runs a tool; ends the script with what it printed when it fails. Sets `tool_output`.
function(run_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${rc}):\n${output}")
  endif()
  set(tool_output "${output}" PARENT_SCOPE)
endfunction()

# Compiles one C file of the runtime for ARCH into `folder`; any diagnostic ends the script.
function(compile_runtime_file source folder)
  get_filename_component(name "${source}" NAME_WE)
  execute_process(
    COMMAND "${COMPILER}" -target ${ARCH}-apple-macos${DEPLOYMENT_TARGET} -isysroot "${sysroot}"
            -x c -std=c99 -O2 ${ARGN} -c "${source}" -o "${folder}/${name}.o"
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT rc EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "${source} is not clean for ${ARCH}:\n${output}")
  endif()
endfunction()

# Builds, in OUT/runtime, the two static libraries that the Mac build links besides the
# programs' own objects, and sets `runtime_libraries` to them:
# - compiler-rt's os_version_check.c, which Apple's clang links from Xcode's own runtime for
#   @available (__isPlatformVersionAtLeast);
# - utf8proc, which the Mac build links statically (scripts/macos-utf8proc), from the same
#   release and with the same flags.
# As archives, each program takes only the members it needs, as from the Mac's libraries.
function(build_mac_runtime)
  set(folder "${OUT}/runtime")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  if(NOT EXISTS "${UTF8PROC_SOURCE}")
    message(FATAL_ERROR "No utf8proc source at ${UTF8PROC_SOURCE}: scripts/install-deps fetches "
                        "it (or set TREMONA_UTF8PROC_SOURCE).")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${UTF8PROC_SOURCE}" DESTINATION "${folder}/utf8proc"
       PATTERNS "*/utf8proc.c" "*/utf8proc.h" "*/utf8proc_data.c")
  file(GLOB utf8proc_c "${folder}/utf8proc/*/utf8proc.c")
  if(NOT utf8proc_c)
    message(FATAL_ERROR "${UTF8PROC_SOURCE} holds no utf8proc.c")
  endif()
  compile_runtime_file("${utf8proc_c}" "${folder}" -DUTF8PROC_STATIC)
  compile_runtime_file("${runtime_source}/os_version_check.c" "${folder}")
  run_tool("${AR}" --format=darwin rcs "${folder}/libutf8proc.a" "${folder}/utf8proc.o")
  run_tool("${AR}" --format=darwin rcs "${folder}/libclang_rt.osx.a"
           "${folder}/os_version_check.o")
  set(runtime_libraries "${folder}/libutf8proc.a" "${folder}/libclang_rt.osx.a" PARENT_SCOPE)
endfunction()

# Links `program` for ARCH from `objects` and `libraries`, with the link items `items`
# ("-framework Name"), for macOS `deployment`, with `plist` in __TEXT,__info_plist (none when
# empty), into OUT. Sets `link_failure` to what the linker printed when it failed or printed
# anything at all (a warning counts), else to an empty text.
function(link_mac_program program objects libraries items deployment plist)
  set(arguments "")
  foreach(item IN LISTS items)
    separate_arguments(words UNIX_COMMAND "${item}")
    list(APPEND arguments ${words})
  endforeach()
  if(plist)
    list(APPEND arguments -sectcreate __TEXT __info_plist "${plist}")
  endif()
  set(output_file "${OUT}/${program}")
  file(REMOVE "${output_file}")
  execute_process(
    COMMAND "${LINKER}" -demangle -arch ${ARCH} -platform_version macos ${deployment} ${SDK_VERSION}
            -syslibroot "${stubs}" -o "${output_file}" ${objects} ${libraries} ${arguments}
            -lc++ -lSystem
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT rc EQUAL 0 OR NOT output STREQUAL "")
    set(link_failure "${program} (${ARCH}) does not link cleanly:\n${output}" PARENT_SCOPE)
  else()
    set(link_failure "" PARENT_SCOPE)
  endif()
endfunction()

# Reads the linked `path` as macOS would and sets `inspect_failures` to what is wrong with it
# as `program` ships: it must run from macOS 12.0 on, load only the system's own libraries and
# carry exactly plist/<program>.plist.
function(inspect_mac_program path program)
  set(failures "")
  # A load command's lines run up to the heading of the next one ("Load command N").
  run_tool("${OTOOL}" -l "${path}")
  string(REGEX MATCHALL "cmd LC_BUILD_VERSION\n[^L]*" builds "${tool_output}")
  list(LENGTH builds count)
  if(NOT count EQUAL 1)
    string(APPEND failures "\n  ${count} LC_BUILD_VERSION load commands, not one")
  elseif(NOT builds MATCHES "platform macos\n")
    string(APPEND failures "\n  built for another platform:\n${builds}")
  elseif(NOT builds MATCHES "minos ([0-9.]+)\n")
    string(APPEND failures "\n  names no minos:\n${builds}")
  elseif(NOT CMAKE_MATCH_1 STREQUAL "12.0")
    string(APPEND failures "\n  runs from macOS ${CMAKE_MATCH_1}, not 12.0")
  endif()

  run_tool("${OTOOL}" -L "${path}")
  string(REGEX MATCHALL "\n\t[^\n(]+" lines "${tool_output}")
  set(libraries "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" library)
    list(APPEND libraries "${library}")
  endforeach()
  if(NOT "/usr/lib/libSystem.B.dylib" IN_LIST libraries)
    string(APPEND failures "\n  loads no libSystem: otool listed no libraries to judge")
  endif()
  foreach(library IN LISTS libraries)
    if(NOT library MATCHES "^(/usr/lib/|/System/Library/)")
      string(APPEND failures "\n  loads ${library}, outside the system")
    endif()
  endforeach()

  # otool -P prints a heading, then the section as it is, then a line feed.
  run_tool("${OTOOL}" -P "${path}")
  set(heading "Contents of (__TEXT,__info_plist) section\n")
  file(READ "${PLIST_DIR}/${program}.plist" wanted)
  string(FIND "${tool_output}" "${heading}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n  carries no __TEXT,__info_plist section")
  elseif(NOT tool_output STREQUAL "${heading}${wanted}\n")
    string(APPEND failures "\n  does not carry plist/${program}.plist as it is:\n${tool_output}")
  endif()
  if(failures)
    set(inspect_failures "${path}:${failures}" PARENT_SCOPE)
  else()
    set(inspect_failures "" PARENT_SCOPE)
  endif()
endfunction()
