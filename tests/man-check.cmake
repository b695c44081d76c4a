# SPDX-License-Identifier: MIT
# The manual pages keep the example lines of each tool's --help as lines: a
# line that stands alone between blank lines in --help (a Devices.ini line,
# a line of output) must come out of the formatted page as one line of its
# own, not joined to its neighbours, so that copying it gives that line.
# Usage: cmake -DGROFF=... -DMAN_DIR=... -DTOOLS="path;path" -P man-check.cmake
cmake_minimum_required(VERSION 3.25)
# The examples a user copies from the pages, whatever the help's shape.
set(zelvanor-decode_examples
  "0x50 24c32 Pamięć konfiguracji"
  "0x48 lm75 Czujnik zasilacza"
  "#3  0x48 W 00 | 0x48 R 19 80 Nack  Stop  = temperature 25.5 °C")
set(failures "")
foreach(tool IN LISTS TOOLS)
  get_filename_component(name ${tool} NAME_WE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${tool} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} --help failed: ${status}")
  endif()
  # At the width man uses on an 80-column terminal; no bold or underline.
  execute_process(COMMAND ${GROFF} -man -Tutf8 -rLL=78n -P-cbou ${MAN_DIR}/${name}.1
                  OUTPUT_VARIABLE page RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff cannot format ${MAN_DIR}/${name}.1")
  endif()
  # groff writes a hyphen or a minus where the help has '-'.
  string(REPLACE "‐" "-" page "${page}")
  string(REPLACE "−" "-" page "${page}")
  string(REPLACE ";" "\\;" page "${page}")
  string(REPLACE "\n" ";" page_lines "${page}")
  set(shown "")
  foreach(line IN LISTS page_lines)
    string(STRIP "${line}" line)
    list(APPEND shown "${line}")
  endforeach()

  foreach(example IN LISTS ${name}_examples)
    list(FIND shown "${example}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name}.1 does not show this example as a line: ${example}\n")
    endif()
  endforeach()

  string(REPLACE ";" "\\;" help "${help}")
  string(REPLACE "\n" ";" help_lines "\n${help}\n")
  list(LENGTH help_lines n)
  math(EXPR last "${n} - 2")
  foreach(i RANGE 1 ${last})
    math(EXPR before "${i} - 1")
    math(EXPR after "${i} + 1")
    list(GET help_lines ${before} b)
    list(GET help_lines ${i} line)
    list(GET help_lines ${after} a)
    if(b STREQUAL "" AND a STREQUAL "" AND NOT line STREQUAL "" AND NOT line MATCHES "^Usage:")
      string(STRIP "${line}" line)
      list(FIND shown "${line}" at)
      if(at EQUAL -1)
        string(APPEND failures "${name}.1 does not show this line of --help as a line: ${line}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
