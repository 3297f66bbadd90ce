# Flags for what we ship: Debian's hardening, and builds that do not depend on where or when
# they are made (two clean builds in two folders give the same packages:
# tools/check-reproducible.sh).

# The build's date, for everything dated at build time (man pages, the Debian changelog, the
# files inside the packages): the caller's SOURCE_DATE_EPOCH, else the last commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BT_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(
    COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE BT_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT BT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  # Not a Git checkout (a source archive): today, so the build still works, only not repeatably.
  string(TIMESTAMP BT_SOURCE_DATE_EPOCH "%s" UTC)
  message(STATUS "No SOURCE_DATE_EPOCH and no Git history: dating this build ${BT_SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${BT_SOURCE_DATE_EPOCH})

# No build path in any binary: assertion texts (__FILE__) and debug information name files
# relative to the source folder. GCC tries the later map first, so the build folder (inside
# the source folder in our presets) comes second.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/)

set(_bt_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
if(NOT WIN32)
  # ELF: Debian's hardening (dpkg-buildflags); fortify needs the optimiser. PIE is the
  # compiler's default already.
  add_compile_options(
    $<${_bt_optimised}:-fstack-protector-strong>
    $<${_bt_optimised}:-D_FORTIFY_SOURCE=2>
    $<${_bt_optimised}:-Wformat>
    $<${_bt_optimised}:-Werror=format-security>)
  add_link_options($<${_bt_optimised}:LINKER:-z,relro,-z,now>)
else()
  # PE: address randomisation and no-execute data; no timestamp in the header, so that the
  # same sources link to the same bytes. The stack protector's runtime (libssp) comes along
  # only in a static link; as a DLL it would have to ship beside the programs.
  add_link_options(LINKER:--dynamicbase,--nxcompat LINKER:--no-insert-timestamp)
  if(CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static( |$)")
    add_compile_options($<${_bt_optimised}:-fstack-protector-strong>)
    add_link_options($<${_bt_optimised}:-fstack-protector-strong>)
  endif()
endif()
