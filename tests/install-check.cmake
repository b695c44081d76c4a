# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix with a blank in its name, twice, and
# checks what a user gets: the tool's own folder, command links, icons, manual
# pages, a desktop entry that desktop-file-validate accepts and that starts
# the installed tool, a Config.ini holding 1 that a second install leaves as
# the user wrote it, and an install manifest that lists every file, so that
# the uninstall the README gives leaves nothing behind.
cmake_minimum_required(VERSION 3.25)
set(prefix "${BUILD_DIR}/install-check/a prefix")
set(manifest "${BUILD_DIR}/install_manifest.txt")
file(REMOVE_RECURSE "${BUILD_DIR}/install-check")

function(install_once)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
  endif()
endfunction()

install_once()
set(home "${prefix}/lib/zelvanor")
set(expected "${home}/zelvanor" "${home}/zelvanor-sim" "${home}/zelvanor-decode" "${home}/zelvanor-capture"
             "${home}/Config.ini" "${home}/install_manifest.txt" "${home}/scenarios/eeprom.txt"
             "${prefix}/share/man/man1/zelvanor.1"
             "${prefix}/bin/zelvanor" "${prefix}/share/applications/zelvanor.desktop"
             "${prefix}/share/icons/hicolor/scalable/apps/zelvanor.svg"
             "${prefix}/share/zelvanor/i2c-eeprom.pvs" "${prefix}/share/zelvanor/devices/ina219.map"
             "${prefix}/share/doc/zelvanor/LICENSE" "${prefix}/share/doc/zelvanor/licenses/LiberationFonts.txt"
             "${prefix}/share/zelvanor/devices/sht3x.cmd")
foreach(size 16 32 48 64 128 256)
  list(APPEND expected "${prefix}/share/icons/hicolor/${size}x${size}/apps/zelvanor.png")
endforeach()
file(GLOB pages "${BUILD_DIR}/man/*.1")
if(EXISTS "${BUILD_DIR}/man")
  list(APPEND expected "${prefix}/share/man/man1/zelvanor-decode.1" "${prefix}/share/man/man1/zelvanor-sim.1"
                       "${prefix}/share/man/man1/zelvanor-capture.1")
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${home}/ports")
  message(FATAL_ERROR "missing after install: ${home}/ports/")
endif()
file(READ "${home}/Config.ini" config HEX)
if(NOT config STREQUAL "310d0a")
  message(FATAL_ERROR "new Config.ini holds ${config}, not 1 CR LF")
endif()

# The desktop entry: valid, and its Exec line, unquoted as a desktop does,
# names the installed tool.
set(desktop "${prefix}/share/applications/zelvanor.desktop")
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing: scripts/install-deps.sh installs it")
endif()
execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${desktop}:\n${out}")
endif()
file(STRINGS "${desktop}" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=\"${home}/zelvanor\"")
  message(FATAL_ERROR "desktop entry does not start \"${home}/zelvanor\": ${exec}")
endif()

# Manual pages that man can show, the window's too, in a UTF-8 locale and in
# the POSIX one a login shell has when no locale is set (plain ASCII: the
# Polish letters fall back to their base letters).
find_program(MAN man)
if(MAN)
  foreach(locale "C.UTF-8" "")
    if(locale STREQUAL "")
      set(locale_env --unset=LANG --unset=LC_ALL --unset=LC_CTYPE --unset=LC_MESSAGES)
      set(diskette "Zapisz rozmowe\"")
    else()
      set(locale_env LANG=${locale} LC_ALL=${locale})
      set(diskette "Zapisz rozmowę\"")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${locale_env} MANWIDTH=80
                            "${MAN}" -l "${prefix}/share/man/man1/zelvanor.1"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "Config.ini" OR NOT out MATCHES "${diskette}"
       OR NOT out MATCHES "Devices.ini" OR NOT out MATCHES "Ctrl\\+R" OR NOT err STREQUAL "")
      message(FATAL_ERROR "man -l zelvanor.1 in the locale '${locale}' failed (${rc}):\n${out}${err}")
    endif()
    foreach(page IN LISTS pages)
      get_filename_component(name "${page}" NAME)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env ${locale_env} "${MAN}" -l "${prefix}/share/man/man1/${name}"
                      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "man -l ${name} in the locale '${locale}' failed (${rc}):\n${out}${err}")
      endif()
    endforeach()
  endforeach()
endif()
if(pages AND MAN)
  execute_process(COMMAND "${MAN}" -l "${prefix}/share/man/man1/zelvanor-decode.1"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "zelvanor-decode" OR NOT out MATCHES "SYNOPSIS|DESCRIPTION")
    message(FATAL_ERROR "man -l zelvanor-decode.1 failed (${rc}):\n${out}${err}")
  endif()
endif()

file(WRITE "${home}/Config.ini" "7\r\n")
install_once()
file(READ "${home}/Config.ini" config HEX)
if(NOT config STREQUAL "370d0a")
  message(FATAL_ERROR "a second install replaced the user's Config.ini: ${config}")
endif()

# Every installed file is in the manifest ...
file(STRINGS "${manifest}" listed)
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${prefix}/*")
foreach(f IN LISTS installed)
  if(NOT f IN_LIST listed)
    message(FATAL_ERROR "installed but not in ${manifest}: ${f}")
  endif()
endforeach()
# ... and in its copy beside the tool, so that the guide's uninstall, the
# tool's own folder then the copy's files and the folders they leave empty,
# needs no build folder and leaves nothing.
file(STRINGS "${home}/install_manifest.txt" copied)
foreach(f IN LISTS installed)
  if(NOT f IN_LIST copied)
    message(FATAL_ERROR "installed but not in ${home}/install_manifest.txt: ${f}")
  endif()
endforeach()
# The uninstall is the guide's own, run with the scratch prefix for ~/.local.
file(READ "${SOURCE_DIR}/doc/guide.md" guide)
string(FIND "${guide}" "```sh\np=~/.local\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "doc/guide.md has no uninstall block starting p=~/.local")
endif()
math(EXPR at "${at} + 17")
string(SUBSTRING "${guide}" ${at} -1 uninstall)
string(FIND "${uninstall}" "\n```" end)
string(SUBSTRING "${uninstall}" 0 ${end} uninstall)
file(RENAME "${manifest}" "${manifest}.away")
file(MAKE_DIRECTORY "${prefix}/share/kept")  # the user's own folder stays, empty or not
execute_process(COMMAND sh -c "p=$1; ${uninstall}" sh "${prefix}" RESULT_VARIABLE rc)
file(RENAME "${manifest}.away" "${manifest}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "uninstall failed: ${rc}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true "${prefix}/*")
if(NOT left STREQUAL "${prefix}/share;${prefix}/share/kept")
  message(FATAL_ERROR "left after uninstall: ${left}")
endif()
file(REMOVE_RECURSE "${BUILD_DIR}/install-check")
