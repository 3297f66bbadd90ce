# What the programs carry besides their code: a man page written from each Linux program's own
# --help, and a VERSIONINFO resource in each Windows program. Both take the version from
# project(), so nothing here can disagree with the programs.
include(GNUInstallDirs)

set(BT_PRODUCT_NAME "Brush Transparency")
set(BT_AUTHORS "The Brush Transparency authors")
# As in LICENSE, which the packages carry.
set(BT_COPYRIGHT "Copyright (c) 2026 ${BT_AUTHORS}")

# bt_man_page(TARGET SUMMARY): TARGET.1.gz, made after each build of TARGET by running it with
# --help and --version, installed into share/man/man1. SUMMARY is the line after the name.
function(bt_man_page target summary)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  set(script ${PROJECT_SOURCE_DIR}/tools/help_to_man.py)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND Python3::Interpreter ${script} $<TARGET_FILE:${target}> ${summary} ${page}
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${script}
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# bt_version_resource(TARGET DESCRIPTION): the version resource Explorer shows on the Details
# tab (file and product version, description, product name), compiled into TARGET.exe.
function(bt_version_resource target description)
  set(BT_FILE_DESCRIPTION ${description})
  set(BT_FILE_NAME ${target}.exe)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
