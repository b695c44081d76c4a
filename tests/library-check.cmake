# SPDX-License-Identifier: MIT
# The folders are the layers. Each folder's sources include only from the
# folders the guide's Layout allows it (so no two folders include each other),
# and two layers carry further rules:
#   analysis/  only computes: nothing that opens a file or watches one, no window;
#   core/      needs no window: no header of Qt Gui or Qt Widgets.
# QT_HEADERS is Qt's include folder, whose QtGui/ and QtWidgets/ name the
# window headers.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/layout-table.cmake")
zelvanor_read_layout("${SOURCE_DIR}/doc/guide.md")

set(window_headers QtGui QtWidgets)
foreach(module QtGui QtWidgets)
  file(GLOB names RELATIVE "${QT_HEADERS}/${module}" "${QT_HEADERS}/${module}/Q*")
  list(APPEND window_headers ${names})
endforeach()
if(NOT "QWidget" IN_LIST window_headers OR NOT "QFont" IN_LIST window_headers)
  message(FATAL_ERROR "no Qt Gui and Qt Widgets headers under QT_HEADERS=${QT_HEADERS}")
endif()
set(file_headers QFile QDir QFileInfo QFileSystemWatcher QSaveFile QTemporaryFile fstream cstdio)

set(found)
foreach(folder IN LISTS layout_folders)
  set(allowed "${layout_includes_${folder}}")
  list(JOIN allowed ", " shown)
  if(folder MATCHES "/" OR allowed STREQUAL "any")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "\"([^\"/]+)/")
        # A second if: the match's groups are read only once it has run.
        set(from "${CMAKE_MATCH_1}")
        if(from IN_LIST layout_folders AND NOT from IN_LIST allowed)
          list(APPEND found "${name}: ${line}   (${folder}/ includes from ${shown} only)")
        endif()
      endif()
      if(line MATCHES "<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^Qt(Gui|Widgets)/" "" bare "${header}")
        if(folder STREQUAL "analysis" AND (header IN_LIST file_headers OR bare IN_LIST window_headers))
          list(APPEND found "${name}: ${line}   (analysis/ opens no file and has no window: move it to the caller)")
        elseif(folder STREQUAL "core" AND (bare IN_LIST window_headers OR header MATCHES "^Qt(Gui|Widgets)"))
          list(APPEND found "${name}: ${line}   (core/ needs no window: move it to app/)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "a layer reaches where the guide's Layout does not let it:\n${found}")
endif()
