# Compiles the sources of the macOS build for one Mac architecture against the macOS SDK; any
# diagnostic fails the check. With OBJECTS, each source becomes an object there, named after its
# path in the tree (the link check takes them from there); without, syntax only.
#
# cmake -DCONFIG=<mac_sdk_config.cmake> -DARCH=arm64|x86_64 [-DOBJECTS=<folder>]
#       [-DONLY=<source>] [-DEXTRA=<flag>] -P sdk_check.cmake
include("${CONFIG}")
include("${CMAKE_CURRENT_LIST_DIR}/sdk_sysroot.cmake")
find_mac_sysroot_or_skip()

if(ONLY)
  set(SOURCES "${ONLY}")
endif()
set(failures "")
foreach(source IN LISTS SOURCES)
  if(OBJECTS)
    mac_object_path("${source}" object)
    # A failed compile leaves no object behind from an earlier run.
    file(REMOVE "${object}")
    get_filename_component(folder "${object}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    compile_for_mac("${source}" rc output -c -o "${object}" ${EXTRA})
  else()
    compile_for_mac("${source}" rc output -fsyntax-only ${EXTRA})
  endif()
  if(NOT rc EQUAL 0 OR NOT output STREQUAL "")
    string(APPEND failures "\n${source}:\n${output}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Not clean for ${ARCH}-apple-macos${DEPLOYMENT_TARGET}:${failures}")
endif()
list(LENGTH SOURCES count)
message(STATUS "${count} sources clean for ${ARCH}-apple-macos${DEPLOYMENT_TARGET} ${EXTRA}")
