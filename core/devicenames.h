// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

namespace zel {

// Whether path names one of the devices that Windows finds under a plain
// file name in every folder and with any extension (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$; also "nul.txt", C:\x\aux.bin),
// or a device path (\\.\COM3, \\?\...). Opening such a name opens the
// device, not a file, so the Windows build refuses it before anything else.
// Plain logic, so that every system can test it.
bool isWindowsDeviceName(QStringView path);

// The form in which an absolute path (either separator) goes to Windows'
// wide-character file functions: with backslashes while it is shorter than
// the old limit (MAX_PATH, 260 characters; 248 for a new folder), beyond it
// the extended form (\\?\C:\..., \\?\UNC\server\share\...), which has no
// such limit whatever the system's long-path setting. That form takes every
// character literally, so "." and ".." parts are resolved first. Plain
// logic too.
QString windowsSystemPath(const QString &absolutePath);

} // namespace zel
