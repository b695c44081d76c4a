// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace zel {

// The caption of the I/O failure report: the executable's file name without
// its directory and without everything from its first ".", every character
// after the first in lower case ("PortTool.exe" gives "Porttool").
QString applicationTitle(const QString &executablePath);

} // namespace zel
