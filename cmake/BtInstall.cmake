# What the programs carry besides their code: a man page written from each Linux program's own
# --help, and a VERSIONINFO resource in each Windows program. Both take the version from
# project(), so nothing here can disagree with the programs.
include(GNUInstallDirs)

set(BT_PRODUCT_NAME "Brush Transparency")
set(BT_AUTHORS "The Brush Transparency authors")
# As in LICENSE, which the packages carry.
set(BT_COPYRIGHT "Copyright (c) 2026 ${BT_AUTHORS}")
# Who answers for the packages (Maintainer, the Debian changelog's trailer lines).
set(BT_CONTACT "Brush Transparency <team@example.invalid>")

# On, a distribution's own tools package the install (debian/rules): they write each
# package's copyright and changelog into share/doc and strip the programs into debug
# packages, so the install leaves out those docs and cpack strips nothing.
option(BT_DISTRIBUTION_PACKAGING "Leave the package docs and the stripping to the packaging tool" OFF)

# bt_packaged: everything the install rules take (programs, man pages, icons, package docs),
# and nothing else. Every install, cmake --install and cpack alike, builds it first, so it
# never finds a file missing after a partial build, and never waits for the tests either.
add_custom_target(bt_packaged)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target bt_packaged
                  RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR \"building the installed files (target bt_packaged) failed\")
  endif()" ALL_COMPONENTS)
# Directories as Debian has them (0755), whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# bt_man_page(TARGET SUMMARY [SEE_ALSO...]): TARGET.1.gz, made after each build of TARGET by
# running it with --help and --version, dated from the build's date, installed into
# share/man/man1 with COMPONENT TARGET. SUMMARY is the line after the name; SEE_ALSO pages
# are NAME(SECTION).
function(bt_man_page target summary)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  set(script ${PROJECT_SOURCE_DIR}/tools/help_to_man.py)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND Python3::Interpreter ${script} $<TARGET_FILE:${target}> ${summary} ${page}
            ${BT_SOURCE_DATE_EPOCH} ${ARGN}
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${script}
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page}.gz)
  add_dependencies(bt_packaged ${target}_man_page)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${target})
endfunction()

# bt_version_resource(TARGET DESCRIPTION [WINDOW] ICON FILE.ico): the version resource
# Explorer shows on the Details tab (file and product version, description, product name,
# company, copyright), the application manifest (no elevation, the Windows versions it is
# made for; with WINDOW, DPI awareness) and the icon, compiled into TARGET.exe.
function(bt_version_resource target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg WINDOW ICON "")
  set(BT_ICON ${arg_ICON})
  set(BT_FILE_DESCRIPTION ${description})
  set(BT_FILE_NAME ${target}.exe)
  string(REPLACE "-" "" BT_MANIFEST_NAME "BrushTransparency.${target}")
  set(BT_MANIFEST_WINDOW_SETTINGS "")
  if(arg_WINDOW)
    # Per-monitor (v2) DPI awareness: the window scales itself by whole factors and follows
    # WM_DPICHANGED; older systems read dpiAware (per monitor, else system).
    set(BT_MANIFEST_WINDOW_SETTINGS [=[
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
]=])
  endif()
  set(BT_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${BT_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${BT_MANIFEST} ${BT_ICON})
endfunction()
