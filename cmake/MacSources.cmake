# The sources that a Mac build compiles, noted on every host: away from a Mac they are checked
# against the macOS SDK headers and linked against the macOS link stubs (tests/macos), so the
# lists come from the build itself.
#
# tremona_mac_sources([PROGRAM name] [TARGETS target...] [SOURCES file...] [LINK item...])
# notes the targets' own sources with their include folders, and the further files (relative to
# the calling folder). With PROGRAM, they are also noted as that program's, with LINK the
# frameworks the Mac build links it with ("-framework Name"). A program may be noted in several
# calls; its property list is plist/<name>.plist.
function(tremona_mac_sources)
  cmake_parse_arguments(MAC "" "PROGRAM" "TARGETS;SOURCES;LINK" ${ARGN})
  set(paths "")
  foreach(target IN LISTS MAC_TARGETS)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      list(APPEND paths ${path})
    endforeach()
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_INCLUDES ${includes})
  endforeach()
  foreach(source IN LISTS MAC_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND paths ${path})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_SOURCES ${paths})
  if(MAC_PROGRAM)
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_PROGRAMS ${MAC_PROGRAM})
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_SOURCES_${MAC_PROGRAM} ${paths})
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_LINK_${MAC_PROGRAM} ${MAC_LINK})
  endif()
endfunction()
