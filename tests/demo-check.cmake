# SPDX-License-Identifier: MIT
# scripts/demo.sh as a new user meets it: --help answers at once, without
# installing or building anything, and the programs the demo builds bring
# the shipped register maps with them (the guide's map example needs
# build/devices after the demo alone).
# Usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... [-DNINJA=...] -P demo-check.cmake
cmake_minimum_required(VERSION 3.25)
set(empty ${BUILD_DIR}/demo-check)
file(REMOVE_RECURSE ${empty})
file(MAKE_DIRECTORY ${empty})
execute_process(COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${empty} ${SOURCE_DIR}/scripts/demo.sh --help
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Usage: scripts/demo.sh" OR NOT err STREQUAL "")
  message(FATAL_ERROR "demo.sh --help in an empty build folder: status ${status}\n${out}\n${err}")
endif()
file(GLOB made ${empty}/*)
if(made)
  message(FATAL_ERROR "demo.sh --help made ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${BUILD_DIR} ${SOURCE_DIR}/scripts/demo.sh --help
                RESULT_VARIABLE status OUTPUT_VARIABLE out TIMEOUT 30)
if(NOT status EQUAL 0 OR NOT out MATCHES "--scenario")
  message(FATAL_ERROR "demo.sh --help beside a built board lists no board options: status ${status}\n${out}")
endif()
file(REMOVE_RECURSE ${empty})

if(NINJA)
  file(READ ${SOURCE_DIR}/scripts/demo.sh demo)
  string(REGEX MATCH "BUILD_TARGETS=\"([^\"]*)\"" found "${demo}")
  if(NOT found)
    message(FATAL_ERROR "no BUILD_TARGETS in scripts/demo.sh")
  endif()
  string(REPLACE " " ";" targets "${CMAKE_MATCH_1}")
  foreach(target IN LISTS targets)
    execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t inputs ${target} RESULT_VARIABLE status OUTPUT_VARIABLE inputs)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "ninja does not know ${target}")
    endif()
    if(target MATCHES "^zelvanor(-decode|-capture)?$" AND NOT inputs MATCHES "(^|\n)zelvanor_maps\n")
      message(FATAL_ERROR "building ${target} alone, as scripts/demo.sh does, leaves out the shipped maps")
    endif()
  endforeach()
endif()
