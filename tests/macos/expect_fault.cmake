# Proves that the check against the macOS SDK bites: a copy of SOURCE with the text FIND
# replaced by REPLACE must fail it with a diagnostic that contains EXPECT. (The source itself
# passes: sdk_check.cmake. A copy that broke for another reason lacks the diagnostic.)
#
# cmake -DCONFIG=<mac_sdk_config.cmake> -DARCH=... -DSOURCE=... -DFIND=... -DREPLACE=...
#       -DEXPECT=... -DWORK=<folder> -P expect_fault.cmake
foreach(name CONFIG ARCH SOURCE FIND REPLACE EXPECT WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "expect_fault.cmake needs -D${name}=...")
  endif()
endforeach()
include("${CONFIG}")
include("${CMAKE_CURRENT_LIST_DIR}/sdk_sysroot.cmake")
find_mac_sysroot_or_skip()

file(READ "${SOURCE}" text)
string(FIND "${text}" "${FIND}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The planted fault no longer applies: '${FIND}' is not in ${SOURCE}.")
endif()
get_filename_component(file "${SOURCE}" NAME)
get_filename_component(folder "${SOURCE}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK}")
set(copy "${WORK}/${file}")

# The copy compiles beside the original's headers, exactly as the original does.
string(REPLACE "${FIND}" "${REPLACE}" faulty "${text}")
file(WRITE "${copy}" "${faulty}")
compile_for_mac("${copy}" rc output -fsyntax-only -I "${folder}")
if(rc EQUAL 0)
  message(FATAL_ERROR "The check passed '${REPLACE}' in place of '${FIND}' in ${SOURCE}.")
endif()
string(FIND "${output}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "The check failed, but not with '${EXPECT}':\n${output}")
endif()
message(STATUS "Rejected as expected for ${ARCH}: ${EXPECT}")
