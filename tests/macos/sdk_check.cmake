# Compiles the sources of the macOS build, syntax only, for one Mac architecture against the
# macOS SDK; any diagnostic fails the check.
#
# cmake -DCONFIG=<mac_sdk_config.cmake> -DARCH=arm64|x86_64 [-DONLY=<source>] [-DEXTRA=<flag>]
#       -P sdk_check.cmake
include("${CONFIG}")
include("${CMAKE_CURRENT_LIST_DIR}/sdk_sysroot.cmake")
find_mac_sysroot_or_skip()

if(ONLY)
  set(SOURCES "${ONLY}")
endif()
set(failures "")
foreach(source IN LISTS SOURCES)
  compile_for_mac("${source}" rc output ${EXTRA})
  if(NOT rc EQUAL 0 OR NOT output STREQUAL "")
    string(APPEND failures "\n${source}:\n${output}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Not clean for ${ARCH}-apple-macos${DEPLOYMENT_TARGET}:${failures}")
endif()
list(LENGTH SOURCES count)
message(STATUS "${count} sources clean for ${ARCH}-apple-macos${DEPLOYMENT_TARGET} ${EXTRA}")
