# Packages, made with cpack from a build folder into its packages/ folder:
#   Linux:   brush-transparency_<version>_<arch>.deb and brush-transparency-<version>-linux-<arch>.tar.gz
#   Windows: brush-transparency-<version>-win32.zip (the three programs and README.txt)
# tools/check-packages.sh checks what they hold and runs the programs from them.
set(CPACK_PACKAGE_NAME brush-transparency)
set(CPACK_PACKAGE_VENDOR "${BT_PRODUCT_NAME}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "brush transparency that follows the brush's shape")
set(CPACK_PACKAGE_CONTACT "Brush Transparency developers <brush-transparency@example.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brush-transparency-${PROJECT_VERSION}-win32)
  set(readme ${CMAKE_BINARY_DIR}/README.txt)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_readme.txt.in ${readme} @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${readme} DESTINATION .)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGE_FILE_NAME
      brush-transparency-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_PACKAGE_DESCRIPTION
      "brush-transparency opens the plug-in's window on a brush of its own, with a\n\
stand-in host in the same process. brush-alpha gives brush pictures the same\n\
new alpha channel from the command line.")
  # The libraries come from the binaries (dpkg-shlibdeps); the font is read by its path.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
endif()

include(CPack)
