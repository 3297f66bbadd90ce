# The Windows installer, made by cpack -G NSIS beside the ZIP from the same install tree:
# brush-transparency-<version>-win32.exe. Our own script (cmake/nsis/NSIS.template.in)
# replaces CPack's, which asks for administrator rights and installs for the whole machine
# when it gets them: this one installs for the user alone, with no elevation, into
# %LOCALAPPDATA%\Programs\Brush Transparency, with the Start-menu entries, the uninstall entry
# and the optional PATH entry all under HKEY_CURRENT_USER. tools/check-packages.sh windows
# installs and uninstalls it under Wine.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${BT_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${BT_PRODUCT_NAME}")
set(CPACK_NSIS_PACKAGE_NAME "${BT_PRODUCT_NAME}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# What the script takes besides CPack's own: the programs' icon for the installer and the
# uninstaller, and the copyright for the installer's version resource.
set(CPACK_BT_ICON ${CMAKE_BINARY_DIR}/src/apps/brush_transparency.ico)
set(CPACK_BT_COPYRIGHT "${BT_COPYRIGHT}")
# The stand-in host's class (src/apps/standin_host_win32.cpp): the uninstaller removes a
# registration of the stand-in it installed.
set(CPACK_BT_STANDIN_CLSID "{4B1E9C3A-7D2F-4E61-9A85-3C0F6B2D1E47}")
list(PREPEND CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
