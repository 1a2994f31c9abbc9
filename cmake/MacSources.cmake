# The sources that a Mac build compiles, noted on every host: away from a Mac they are checked
# against the macOS SDK headers (tests/macos), so the list comes from the build itself.
#
# tremona_mac_sources([TARGETS target...] [SOURCES file...]) notes the targets' own sources with
# their include folders, and the further files (relative to the calling folder).
function(tremona_mac_sources)
  cmake_parse_arguments(MAC "" "" "TARGETS;SOURCES" ${ARGN})
  foreach(target IN LISTS MAC_TARGETS)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_SOURCES ${path})
    endforeach()
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_INCLUDES ${includes})
  endforeach()
  foreach(source IN LISTS MAC_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TREMONA_MAC_SOURCES ${path})
  endforeach()
endfunction()
