# Proves that the syntax check of the .mm files bites: a copy of SOURCE must pass the check,
# and the same copy with the text FIND replaced by REPLACE must fail it with a diagnostic that
# contains EXPECT.
#
# cmake -DCOMPILER=... -DFLAGS=<list> -DSOURCE=... -DFIND=... -DREPLACE=... -DEXPECT=...
#       -DWORK=<folder> -P expect_fault.cmake
foreach(name COMPILER FLAGS SOURCE FIND REPLACE EXPECT WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "expect_fault.cmake needs -D${name}=...")
  endif()
endforeach()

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
function(check out_rc out_text)
  execute_process(COMMAND "${COMPILER}" ${FLAGS} -I "${folder}" "${copy}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

file(WRITE "${copy}" "${text}")
check(rc output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The unchanged copy of ${SOURCE} fails the check:\n${output}")
endif()

string(REPLACE "${FIND}" "${REPLACE}" faulty "${text}")
file(WRITE "${copy}" "${faulty}")
check(rc output)
if(rc EQUAL 0)
  message(FATAL_ERROR "The check passed '${REPLACE}' in place of '${FIND}' in ${SOURCE}.")
endif()
string(FIND "${output}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "The check failed, but not with '${EXPECT}':\n${output}")
endif()
message(STATUS "Rejected as expected: ${EXPECT}")
