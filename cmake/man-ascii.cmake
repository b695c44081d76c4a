# SPDX-License-Identifier: MIT
# Rewrites a manual page's letters beyond ASCII as troff escapes, each with
# a fallback for devices that lack its glyph: man in the POSIX locale
# formats for plain ASCII and would drop "ę" with a warning, where a UTF-8
# terminal still shows the letter itself. A letter missing from the table
# stops the build, so a new one is added here rather than lost on a page.
# Usage: cmake -DPAGE=file.1 -P man-ascii.cmake
cmake_minimum_required(VERSION 3.25)
# Unicode code point, its UTF-8 text, the ASCII fallback.
set(letters
  00B0 "°" "deg"
  0104 "Ą" "A"  0105 "ą" "a"  0106 "Ć" "C"  0107 "ć" "c"  0118 "Ę" "E"  0119 "ę" "e"
  0141 "Ł" "L"  0142 "ł" "l"  0143 "Ń" "N"  0144 "ń" "n"  00D3 "Ó" "O"  00F3 "ó" "o"
  015A "Ś" "S"  015B "ś" "s"  0179 "Ź" "Z"  017A "ź" "z"  017B "Ż" "Z"  017C "ż" "z")
file(READ "${PAGE}" text)
set(fallbacks "")
list(LENGTH letters n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET letters ${i} code)
  list(GET letters ${j} letter)
  list(GET letters ${k} plain)
  string(FIND "${text}" "${letter}" at)
  if(NOT at EQUAL -1)
    string(REPLACE "${letter}" "\\[u${code}]" text "${text}")
    string(APPEND fallbacks ".fchar \\[u${code}] ${plain}\n")
  endif()
endforeach()
string(REGEX MATCH "[^\t\n\r -~]+" stray "${text}")
if(stray)
  message(FATAL_ERROR "${PAGE}: '${stray}' has no ASCII fallback: add it to ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(fallbacks)
  # After the title line, before any text that uses them.
  string(FIND "${text}" "\n.TH " title)
  if(title EQUAL -1)
    message(FATAL_ERROR "${PAGE}: no .TH line")
  endif()
  math(EXPR from "${title} + 1")
  string(SUBSTRING "${text}" ${from} -1 rest)
  string(FIND "${rest}" "\n" end)
  math(EXPR end "${from} + ${end} + 1")
  string(SUBSTRING "${text}" 0 ${end} head)
  string(SUBSTRING "${text}" ${end} -1 tail)
  set(text "${head}${fallbacks}${tail}")
endif()
file(WRITE "${PAGE}" "${text}")
