# Packages, made with cpack from a build folder into its packages/ folder:
#   Linux:   one .deb for each program, named in Debian's style,
#              brush-alpha_<version>_<arch>.deb         the command-line tool
#              brush-transparency_<version>_<arch>.deb  the window, on the desktop menu (when
#                                                       BT_WINDOW_PROGRAM builds it)
#              gimp-brush-transparency_<version>_<arch>.deb  the GIMP 2.10 plug-in, once it is built
#              gimp3-brush-transparency_<version>_<arch>.deb the GIMP 3 plug-in, once it is built
#            and brush-transparency-<version>-linux-<arch>.tar.gz with all of them for any prefix
#   Windows: brush-transparency-<version>-win32.zip (the three programs, README.txt,
#            LICENSE.txt, CHANGELOG.txt), and brush-transparency-<version>-win32.exe, an
#            installer of the same files for one user (cmake/BtNsis.cmake)
# tools/check-packages.sh checks what they hold, runs lintian and runs the programs from them;
# tools/check-reproducible.sh makes them twice and compares.
set(CPACK_PACKAGE_NAME brush-transparency)
set(CPACK_PACKAGE_VENDOR "${BT_AUTHORS}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BT_CONTACT}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Stripped, unless the distribution's tools strip into debug packages.
if(NOT BT_DISTRIBUTION_PACKAGING)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_SOURCE_GENERATOR "")
# cpack dates the files it packs from SOURCE_DATE_EPOCH: the build's date unless the caller
# gives one. A ZIP stores local time, so cpack runs in UTC whatever the caller's time zone.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @BT_SOURCE_DATE_EPOCH@)
endif()
set(ENV{TZ} UTC0)
]] @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)

# bt_write_file(PATH TEXT): PATH holds TEXT as it stands (no substitution), rewritten only when
# it changes, so that nothing made from it is made again for nothing.
function(bt_write_file path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

if(WIN32)
  set(CPACK_GENERATOR "ZIP;NSIS")
  set(CPACK_PACKAGE_FILE_NAME brush-transparency-${PROJECT_VERSION}-win32)
  set(readme ${CMAKE_BINARY_DIR}/README.txt)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_readme.txt.in ${readme} @ONLY
                 NEWLINE_STYLE CRLF)
  # The licence and the changelog as every Notepad shows them: .txt, CR LF, and UTF-8 said by
  # a byte-order mark (the changelog has names beyond ASCII, which older ones take for ANSI).
  file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
  string(ASCII 239 187 191 bom)
  foreach(text licence changelog)
    string(REPLACE "\n" "\r\n" ${text} "${bom}${${text}}")
  endforeach()
  bt_write_file(${CMAKE_BINARY_DIR}/LICENSE.txt "${licence}")
  bt_write_file(${CMAKE_BINARY_DIR}/CHANGELOG.txt "${changelog}")
  install(FILES ${readme} ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/CHANGELOG.txt
          DESTINATION .)
  include(${PROJECT_SOURCE_DIR}/cmake/BtNsis.cmake)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR "DEB;TGZ")
# The Debian source package (debian/) follows the version too: its newest entry is this one.
if(EXISTS ${PROJECT_SOURCE_DIR}/debian/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog entry LIMIT_COUNT 1)
  if(NOT entry MATCHES "^brush-transparency \\(${PROJECT_VERSION}-[0-9]+\\) ")
    message(FATAL_ERROR "debian/changelog's newest entry is \"${entry}\", not version "
                        "${PROJECT_VERSION}: add an entry (dch -v ${PROJECT_VERSION}-1)")
  endif()
endif()
# The members of each .deb as dpkg-deb writes them, whatever the umask of the cpack run
# (CPack's ar writer follows it).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/CPackDebModes.cmake)
file(CONFIGURE OUTPUT ${CPACK_POST_BUILD_SCRIPTS} CONTENT [[
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND "@Python3_EXECUTABLE@" "@PROJECT_SOURCE_DIR@/tools/deb_member_modes.py"
                            "${package}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
]] @ONLY)
set(CPACK_PACKAGE_FILE_NAME brush-transparency-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from each package's binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_COMPONENTS_ALL brush-alpha)
# Each package's Description: the synopsis, then the extended text.
set(CPACK_COMPONENT_BRUSH-ALPHA_DESCRIPTION
    "give brush pictures an alpha channel that follows their shape
brush-alpha builds a new alpha channel for brush pictures (PNG, BMP, GIF,
JPEG) and GIMP brushes (.gbr, .gih) from the command line: the opacity runs
from an edge level at the border of the shape to a centre level at a centre
point, softened by a radius. It needs no display.")
if(TARGET brush-transparency)
  list(APPEND CPACK_COMPONENTS_ALL brush-transparency)
  set(CPACK_COMPONENT_BRUSH-TRANSPARENCY_DESCRIPTION
      "brush transparency window with a stand-in host
brush-transparency opens the brush transparency plug-in's window on a brush
of its own, with a stand-in host in the same process: it previews the new
alpha channel over a checkerboard and saves the brush.")
  # The window's text is Liberation Sans, read by its path.
  set(CPACK_DEBIAN_BRUSH-TRANSPARENCY_PACKAGE_DEPENDS fonts-liberation)
endif()
if(TARGET gimp-brush-transparency)
  # Debian names GIMP's plug-ins gimp-NAME; its files are installed with this component.
  list(APPEND CPACK_COMPONENTS_ALL gimp-brush-transparency)
  set(CPACK_COMPONENT_GIMP-BRUSH-TRANSPARENCY_DESCRIPTION
      "GIMP plug-in: brush transparency that follows the brush's shape
This plug-in gives GIMP's current brush a new alpha channel that follows the
brush's own shape, with a preview, from GIMP's menus.")
  set(CPACK_DEBIAN_GIMP-BRUSH-TRANSPARENCY_PACKAGE_DEPENDS "gimp (>= 2.10), gimp (<< 3)")
  set(CPACK_DEBIAN_GIMP-BRUSH-TRANSPARENCY_PACKAGE_ENHANCES gimp)
  add_dependencies(bt_packaged gimp-brush-transparency)
endif()
if(TARGET gimp3-brush-transparency)
  # The same for GIMP 3, whose plug-ins live in a folder of their own.
  list(APPEND CPACK_COMPONENTS_ALL gimp3-brush-transparency)
  set(CPACK_COMPONENT_GIMP3-BRUSH-TRANSPARENCY_DESCRIPTION
      "GIMP 3 plug-in: brush transparency that follows the brush's shape
This plug-in gives GIMP's brushes, and layers used as brush tips, a new
alpha channel that follows their own shape, with a preview, from GIMP's
menus and from scripts.")
  set(CPACK_DEBIAN_GIMP3-BRUSH-TRANSPARENCY_PACKAGE_DEPENDS "gimp (>= 3.0)")
  set(CPACK_DEBIAN_GIMP3-BRUSH-TRANSPARENCY_PACKAGE_ENHANCES gimp)
  add_dependencies(bt_packaged gimp3-brush-transparency)
endif()

foreach(package IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${package} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${component}_FILE_NAME DEB-DEFAULT)
endforeach()
if(BT_DISTRIBUTION_PACKAGING)
  include(CPack)
  return()
endif()

# Each package's /usr/share/doc/PACKAGE: the licence in Debian's machine-readable form, and
# the changelog, which lintian reads as that of a native package.
string(REGEX REPLACE "^.*\n(Copyright \\(c\\)[^\n]*)\n\n" "" permission "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" permission " ${permission}")
set(copyright ${CMAKE_BINARY_DIR}/doc/copyright)
bt_write_file(${copyright} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${BT_PRODUCT_NAME}
Upstream-Contact: ${BT_CONTACT}

Files: *
Copyright: 2026 ${BT_AUTHORS}
License: Expat
${permission}")
set(script ${PROJECT_SOURCE_DIR}/tools/debian_changelog.py)
foreach(package IN LISTS CPACK_COMPONENTS_ALL)
  set(changelog ${CMAKE_BINARY_DIR}/doc/${package}/changelog)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc/${package})
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND Python3::Interpreter ${script} ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${package}
            ${PROJECT_VERSION} ${BT_SOURCE_DATE_EPOCH} ${BT_CONTACT} ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${script}
    COMMENT "Writing the Debian changelog of ${package}"
    VERBATIM)
  add_custom_target(${package}_changelog ALL DEPENDS ${changelog}.gz)
  add_dependencies(bt_packaged ${package}_changelog)
  # A GIMP plug-in's files come only with its own package (see src/apps).
  set(only_by_component)
  if(package MATCHES "^gimp3?-brush-transparency$")
    set(only_by_component EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${copyright} ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${package} ${only_by_component})
endforeach()

include(CPack)
