// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

namespace zel {

// Whether path names one of the devices that Windows finds under a plain
// file name in every folder and with any extension (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$; also "nul.txt", C:\x\aux.bin),
// or a device path (\\.\COM3, \\?\...). Opening such a name opens the
// device, not a file, so the Windows build refuses it before anything else.
// Plain logic, so that every system can test it.
bool isWindowsDeviceName(QStringView path);

} // namespace zel
