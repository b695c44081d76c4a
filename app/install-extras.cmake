# Runs at install time, after the files are in place: a Config.ini holding 1
# (never replacing the user's), the command links and the desktop entry.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(home "${CMAKE_INSTALL_PREFIX}/${ZELVANOR_HOME}")

if(NOT EXISTS "${root}/${ZELVANOR_HOME}/Config.ini")
  message(STATUS "Installing: ${root}/${ZELVANOR_HOME}/Config.ini")
  file(WRITE "${root}/${ZELVANOR_HOME}/Config.ini" "1\r\n")
endif()
file(MAKE_DIRECTORY "${root}/${ZELVANOR_HOME}/ports")

file(MAKE_DIRECTORY "${root}/${ZELVANOR_BINDIR}")
foreach(cmd zelvanor zelvanor-sim zelvanor-decode zelvanor-capture)
  file(REMOVE "${root}/${ZELVANOR_BINDIR}/${cmd}")
  file(CREATE_LINK "${home}/${cmd}" "${root}/${ZELVANOR_BINDIR}/${cmd}" SYMBOLIC)
endforeach()

file(MAKE_DIRECTORY "${root}/${ZELVANOR_DATADIR}/applications")
file(WRITE "${root}/${ZELVANOR_DATADIR}/applications/zelvanor.desktop"
"[Desktop Entry]
Type=Application
Name=Zelvanor
Comment=I2C bus capture board: events, registers and firmware trace
Exec=${home}/zelvanor
Icon=zelvanor
Terminal=false
Categories=Development;Electronics;
")
message(STATUS "Installing: ${root}/${ZELVANOR_DATADIR}/applications/zelvanor.desktop")
