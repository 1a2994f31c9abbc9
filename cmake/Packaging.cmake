# The Debian package of the Linux programs, made by CPack from the install rules:
#
#   cpack --config build/default/CPackConfig.cmake -B <folder>
#
# It holds the three programs in /usr/libexec/tremona-helpers, the polkit action in polkit's
# actions folder, and the copyright and changelog that Debian's policy asks for. Its
# dependencies are the packages of the libraries that the programs really load, as
# dpkg-shlibdeps finds them.

# Sets `out_list` to the packages, comma-separated, of the libraries that calendar-reader opens
# with dlopen on its first event search (libical, and ICU's i18n library beside it): out of
# dpkg-shlibdeps' sight, they are named here, as the packages that hold the libraries the build
# compiled against.
function(tremona_dlopened_packages out_list)
  find_program(TREMONA_DPKG_QUERY dpkg-query REQUIRED)
  set(packages "")
  foreach(name ical icui18n)
    find_library(TREMONA_LIBRARY_${name} ${name} REQUIRED)
    file(REAL_PATH "${TREMONA_LIBRARY_${name}}" library)
    execute_process(COMMAND ${TREMONA_DPKG_QUERY} -S "${library}" OUTPUT_VARIABLE owner
                    RESULT_VARIABLE rc ERROR_VARIABLE error)
    if(NOT rc EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)")
      message(FATAL_ERROR "No Debian package holds ${library}: ${error}")
    endif()
    list(APPEND packages ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN packages ", " packages)
  set(${out_list} "${packages}" PARENT_SCOPE)
endfunction()

set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(TREMONA_PACKAGE_MAINTAINER "Tremona developers <packages@tremona.app>" CACHE STRING
    "The Maintainer field of the Debian package")

# Debian keeps a package's changelog compressed at the highest level, without a time stamp in
# the compressed file, so that two builds of one release give the same file.
find_program(TREMONA_GZIP gzip REQUIRED)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
execute_process(COMMAND ${TREMONA_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                OUTPUT_FILE ${changelog} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog}
        DESTINATION ${package_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tremona")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "helper programs of the Tremona practice diary")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TREMONA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
tremona_dlopened_packages(CPACK_DEBIAN_PACKAGE_DEPENDS)
# polkitd reads the action that unlock asks for; without it unlock answers 2.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS polkitd)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Three small programs that the Tremona practice diary starts as child
processes, each speaking only through its standard streams and exit status:
calendar-reader answers questions about the user's calendars (a vdir tree of
iCalendar files), globe-watch reports the globe (function) key and Control
from the keyboards under /dev/input, and unlock asks polkit to confirm the
owner of the session.")
include(CPack)
