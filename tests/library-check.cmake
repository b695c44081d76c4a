# SPDX-License-Identifier: MIT
# The library in analysis/ only computes: it includes nothing from the
# window, the settings or the port layer, and nothing that opens a file or
# watches one. Those stay at the edges that call it.
cmake_minimum_required(VERSION 3.25)
file(GLOB sources "${SOURCE_DIR}/analysis/*.cpp" "${SOURCE_DIR}/analysis/*.h")
set(found)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"(app|settings|link|sim|tools)/" OR line MATCHES "<(QFile|QDir|QFileInfo|QFileSystemWatcher|QSaveFile|QTemporaryFile|QtWidgets|QWidget|fstream|cstdio)>")
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
      list(APPEND found "${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "analysis/ reaches out of the library; move the reading or writing to its caller:\n${found}")
endif()
