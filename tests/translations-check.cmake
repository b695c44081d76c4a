# SPDX-License-Identifier: MIT
# Every English text the library marks for the window has its Polish words:
# lupdate reads the sources into a copy of the translation file, which must
# then hold nothing unfinished and nothing that no source uses any more.
cmake_minimum_required(VERSION 3.25)
set(copy "${WORK_DIR}/zelvanor_pl.ts")
file(MAKE_DIRECTORY "${WORK_DIR}")
configure_file("${TS}" "${copy}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" -silent -locations none "${SOURCE_DIR}/analysis" "${SOURCE_DIR}/core/devicebook.cpp" "${SOURCE_DIR}/core/mapfiles.cpp" -ts "${copy}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}): ${err}")
endif()
file(STRINGS "${copy}" open REGEX "type=\"(unfinished|vanished|obsolete)\"")
if(open)
  message(FATAL_ERROR "${TS} lacks or keeps texts (run lupdate as in CMakeLists.txt and translate them):\n${open}\nsee ${copy}")
endif()
