# What the check scripts share: finding the macOS SDK and compiling one source against it.
# Included after the configuration that CMakeLists.txt writes (COMPILER, FLAGS, SOURCES,
# DEPLOYMENT_TARGET, SYSROOT, SDK_ARCHIVE, SDK_CACHE, ...) and with ARCH set.

# Sets `sysroot` to the SDK: SYSROOT when the build names one, else SDK_ARCHIVE unpacked
# (unpack_mac_archive). Ends the calling script with the skip line when there is no SDK at all.
macro(find_mac_sysroot_or_skip)
  if(SYSROOT)
    if(NOT IS_DIRECTORY "${SYSROOT}/usr/include")
      message(FATAL_ERROR "TREMONA_MACOS_SYSROOT is not a macOS SDK: ${SYSROOT}")
    endif()
    set(sysroot "${SYSROOT}")
  elseif(EXISTS "${SDK_ARCHIVE}")
    unpack_mac_archive("${SDK_ARCHIVE}" sdk/usr/include sysroot)
    set(sysroot "${sysroot}/sdk")
  else()
    message("macOS SDK check skipped: no SDK at ${SDK_ARCHIVE} "
            "(set TREMONA_MACOS_SDK_DIR or TREMONA_MACOS_SYSROOT)")
    return()
  endif()
endmacro()

# Sets `out_folder` to where ARCHIVE is unpacked: once, into a folder of SDK_CACHE named after
# the archive's content, so that a changed archive is never mixed with an old unpacking. MARKER
# is a folder that the archive must hold.
function(unpack_mac_archive archive marker out_folder)
  file(SHA256 "${archive}" digest)
  string(SUBSTRING "${digest}" 0 16 digest)
  set(folder "${SDK_CACHE}/${digest}")
  if(NOT IS_DIRECTORY "${folder}/${marker}")
    # Tests run side by side: one unpacks, the others wait for it.
    file(MAKE_DIRECTORY "${SDK_CACHE}")
    file(LOCK "${SDK_CACHE}/.lock" GUARD FUNCTION TIMEOUT 600)
    if(NOT IS_DIRECTORY "${folder}/${marker}")
      file(REMOVE_RECURSE "${folder}" "${folder}.partial")
      file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${folder}.partial")
      if(NOT IS_DIRECTORY "${folder}.partial/${marker}")
        message(FATAL_ERROR "${archive} holds no ${marker}")
      endif()
      file(RENAME "${folder}.partial" "${folder}")
    endif()
  endif()
  set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()

# Compiles `source` for ARCH against `sysroot`, with `ARGN` added to the flags (-fsyntax-only,
# or -c -o <object>); sets `out_rc` to the compiler's status and `out_text` to what it printed.
function(compile_for_mac source out_rc out_text)
  if(source MATCHES "\\.mm$")
    set(language -x objective-c++ -fobjc-arc)
  elseif(source MATCHES "\\.cpp$")
    set(language -x c++)
  else()
    message(FATAL_ERROR "Not a source the check knows: ${source}")
  endif()
  execute_process(
    COMMAND "${COMPILER}" -target ${ARCH}-apple-macos${DEPLOYMENT_TARGET} -isysroot "${sysroot}"
            ${language} ${FLAGS} ${ARGN} "${source}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

# Sets `out_object` to the object of `source` in OBJECTS: its path in the tree with .o added, so
# that main/unlock.cpp and unlock/unlock.cpp stay apart.
function(mac_object_path source out_object)
  file(RELATIVE_PATH relative "${PROJECT_DIR}" "${source}")
  set(${out_object} "${OBJECTS}/${relative}.o" PARENT_SCOPE)
endfunction()
