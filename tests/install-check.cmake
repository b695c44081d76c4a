# Installs the build into a scratch prefix twice and checks what a user gets:
# the tool's own folder, command links, icons, the desktop entry, and a
# Config.ini holding 1 that a second install leaves as the user wrote it.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")

function(install_once)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
  endif()
endfunction()

install_once()
set(home "${prefix}/lib/zelvanor")
foreach(f "${home}/zelvanor" "${home}/zelvanor-sim" "${home}/zelvanor-decode" "${home}/Config.ini"
          "${prefix}/bin/zelvanor" "${prefix}/share/applications/zelvanor.desktop"
          "${prefix}/share/icons/hicolor/32x32/apps/zelvanor.png")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
file(READ "${home}/Config.ini" config HEX)
if(NOT config STREQUAL "310d0a")
  message(FATAL_ERROR "new Config.ini holds ${config}, not 1 CR LF")
endif()
file(READ "${prefix}/share/applications/zelvanor.desktop" desktop)
if(NOT desktop MATCHES "Exec=${home}/zelvanor\n")
  message(FATAL_ERROR "desktop entry does not start ${home}/zelvanor:\n${desktop}")
endif()

file(WRITE "${home}/Config.ini" "7\r\n")
install_once()
file(READ "${home}/Config.ini" config HEX)
if(NOT config STREQUAL "370d0a")
  message(FATAL_ERROR "a second install replaced the user's Config.ini: ${config}")
endif()
file(REMOVE_RECURSE "${prefix}")
