# SPDX-License-Identifier: MIT
# Runs at install time, after the files are in place: a Config.ini holding 1
# (never replacing the user's), the command links and the desktop entry.
# Each file made here is added to the install manifest, so that removing
# what the manifest lists removes all of it.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(home "${CMAKE_INSTALL_PREFIX}/${ZELVANOR_HOME}")

if(NOT EXISTS "${root}/${ZELVANOR_HOME}/Config.ini")
  message(STATUS "Installing: ${root}/${ZELVANOR_HOME}/Config.ini")
  file(WRITE "${root}/${ZELVANOR_HOME}/Config.ini" "1\r\n")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${ZELVANOR_HOME}/Config.ini")
file(MAKE_DIRECTORY "${root}/${ZELVANOR_HOME}/ports")

file(MAKE_DIRECTORY "${root}/${ZELVANOR_BINDIR}")
foreach(cmd zelvanor zelvanor-sim zelvanor-decode zelvanor-capture)
  file(REMOVE "${root}/${ZELVANOR_BINDIR}/${cmd}")
  file(CREATE_LINK "${home}/${cmd}" "${root}/${ZELVANOR_BINDIR}/${cmd}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${ZELVANOR_BINDIR}/${cmd}")
endforeach()

# Exec= takes the program as a quoted argument, so that a prefix with blanks
# works: inside the quotes \ " ` $ are escaped with a backslash, the value's
# own escaping then doubles every backslash, and % stands for itself as %%.
set(exec "${home}/zelvanor")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\\\${special}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")

set(desktop "${root}/${ZELVANOR_DATADIR}/applications/zelvanor.desktop")
file(MAKE_DIRECTORY "${root}/${ZELVANOR_DATADIR}/applications")
file(WRITE "${desktop}"
"[Desktop Entry]
Type=Application
Name=Zelvanor
Comment=I2C bus capture board: events, registers and firmware trace
Exec=\"${exec}\"
Icon=zelvanor
Terminal=false
Categories=Development;Electronics;
")
message(STATUS "Installing: ${desktop}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${desktop}")
