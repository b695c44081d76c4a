# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ file holding the lines of SOURCE and, from LINES (the
# firmware's decoded line table, empty when it was not built), the first
# program counter (a word address) of each line of SOURCE that has code.
file(STRINGS ${SOURCE} source_lines)
get_filename_component(source_name ${SOURCE} NAME)
set(text "")
foreach(line IN LISTS source_lines)
  string(REPLACE "\\" "\\\\" line "${line}")
  string(REPLACE "\"" "\\\"" line "${line}")
  string(REPLACE "\t" "        " line "${line}")
  string(APPEND text "    \"${line}\",\n")
endforeach()
set(table "")
set(count 0)
if(LINES)
  file(STRINGS ${LINES} entries REGEX "^${source_name} +[0-9]+ +0x[0-9a-f]+")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^${source_name} +([0-9]+) +0x([0-9a-f]+)" _ "${entry}")
    string(APPEND table "    {0x${CMAKE_MATCH_2} / 2, ${CMAKE_MATCH_1}},\n")
    math(EXPR count "${count} + 1")
  endforeach()
endif()
if(count EQUAL 0)
  set(table "    {0, 0},\n")
endif()
file(WRITE ${OUTPUT}.new
"// Generated from ${source_name} and the firmware's line table; do not edit.
#include \"analysis/openboard.h\"

namespace zel::openboard::generated {

const char *const sourceLines[] = {
${text}};
const size_t sourceLineCount = sizeof sourceLines / sizeof sourceLines[0];

const PcLine pcLines[] = {
${table}};
const size_t pcLineCount = ${count};

} // namespace zel::openboard::generated
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
