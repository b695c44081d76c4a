# SPDX-License-Identifier: MIT
# Writes a Config.ini holding port 1 at DEST unless a file is already there.
if(NOT EXISTS "${DEST}" AND NOT IS_SYMLINK "${DEST}")
  file(WRITE "${DEST}" "1\r\n")
endif()
