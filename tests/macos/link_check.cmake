# Links the programs of the macOS build for one Mac architecture from the objects that
# sdk_check.cmake compiled, with ld64.lld against the link stubs of macOS 12.0, and reads what
# it made: each must link with no undefined symbol and no warning, run from macOS 12.0 on, load
# only the system's own libraries and carry its property list. The programs stay in OUT.
#
# cmake -DCONFIG=<mac_sdk_config.cmake> -DARCH=arm64|x86_64 -DOBJECTS=<folder> -DOUT=<folder>
#       -P link_check.cmake
#
# A planted fault, which must then fail the check with a text that contains EXPECT (plain
# text, no semicolons), for PROGRAM alone:
#   -DLEAVE_OUT=<source or link item>  left out of PROGRAM's link
#   -DDEPLOYMENT=<version>             the macOS version the link names in place of 12.0
#   -DPLIST=<file>|none                embedded in place of plist/PROGRAM.plist, or nothing
#   -DUTF8PROC=<library>               linked in place of the static utf8proc
#   -DSOURCE=<source> -DFIND=... -DREPLACE=... [-DFLAG=<flag>]
#                                      a copy of SOURCE with FIND replaced, compiled with FLAG
#   -DPROGRAM=<name> -DEXPECT=<text>
cmake_minimum_required(VERSION 3.25)
foreach(name CONFIG ARCH OBJECTS OUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "link_check.cmake needs -D${name}=...")
  endif()
endforeach()
include("${CONFIG}")
include("${CMAKE_CURRENT_LIST_DIR}/sdk_sysroot.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/mac_link.cmake")
find_mac_sysroot_or_skip()
find_mac_stubs_or_skip()

if(PROGRAM)
  set(PROGRAMS "${PROGRAM}")
endif()
if(NOT DEPLOYMENT)
  set(DEPLOYMENT "${DEPLOYMENT_TARGET}")
endif()
file(MAKE_DIRECTORY "${OUT}")
build_mac_runtime()
if(UTF8PROC)
  list(REMOVE_AT runtime_libraries 0)
  list(PREPEND runtime_libraries "${UTF8PROC}")
endif()

# The object of SOURCE, or of the planted copy of it.
function(object_of source out_object)
  if(NOT source STREQUAL "${SOURCE}")
    mac_object_path("${source}" object)
    if(NOT EXISTS "${object}")
      message(FATAL_ERROR "No object of ${source} in ${OBJECTS}: MacSdkCheck.${ARCH} makes them.")
    endif()
    set(${out_object} "${object}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${SOURCE}" text)
  string(FIND "${text}" "${FIND}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The planted fault no longer applies: '${FIND}' is not in ${SOURCE}.")
  endif()
  string(REPLACE "${FIND}" "${REPLACE}" planted "${text}")
  get_filename_component(name "${SOURCE}" NAME)
  get_filename_component(folder "${SOURCE}" DIRECTORY)
  file(WRITE "${OUT}/planted/${name}" "${planted}")
  # The planted copy must itself compile cleanly: the fault is the link's to find.
  compile_for_mac("${OUT}/planted/${name}" rc output -c -o "${OUT}/planted/${name}.o"
                  -I "${folder}" ${FLAG})
  if(NOT rc EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "The planted copy of ${SOURCE} does not compile cleanly:\n${output}")
  endif()
  set(${out_object} "${OUT}/planted/${name}.o" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(program IN LISTS PROGRAMS)
  set(objects "")
  foreach(source IN LISTS PROGRAM_SOURCES_${program})
    if(NOT source STREQUAL "${LEAVE_OUT}")
      object_of("${source}" object)
      list(APPEND objects "${object}")
    endif()
  endforeach()
  set(items "${PROGRAM_LINK_${program}}")
  if(LEAVE_OUT)
    list(REMOVE_ITEM items "${LEAVE_OUT}")
  endif()
  set(plist "${PLIST_DIR}/${program}.plist")
  if(PLIST STREQUAL "none")
    set(plist "")
  elseif(PLIST)
    set(plist "${PLIST}")
  endif()
  link_mac_program(${program} "${objects}" "${runtime_libraries}" "${items}" ${DEPLOYMENT}
                   "${plist}")
  if(link_failure)
    string(APPEND failures "\n${link_failure}")
    continue()
  endif()
  inspect_mac_program("${OUT}/${program}" ${program})
  if(inspect_failures)
    string(APPEND failures "\n${inspect_failures}")
  else()
    message(STATUS "${program} (${ARCH}): linked cleanly, minos 12.0, system libraries only, "
                   "carries plist/${program}.plist")
  endif()
endforeach()

if(NOT DEFINED EXPECT)
  if(failures)
    message(FATAL_ERROR "The macOS link for ${ARCH} fails:${failures}")
  endif()
  return()
endif()
if(NOT failures)
  message(FATAL_ERROR "The planted fault passed the link check of ${PROGRAMS} for ${ARCH}.")
endif()
string(FIND "${failures}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "The link check failed, but not with '${EXPECT}':${failures}")
endif()
message(STATUS "Rejected as expected for ${ARCH}: ${EXPECT}")
