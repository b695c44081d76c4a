# SPDX-License-Identifier: MIT
# Runs last at install time: a copy of the install manifest goes into the
# tool's own folder, listing every file installed (itself included), so that
# an uninstall needs neither the checkout nor its build folder.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(copy "${root}/${ZELVANOR_HOME}/install_manifest.txt")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${copy}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" listed)
message(STATUS "Installing: ${copy}")
file(WRITE "${copy}" "${listed}\n")
