// SPDX-License-Identifier: MIT
#include "link/portlink.h"

namespace zel {

// The device namespace's own name: COM10 and above exist only under it, and
// it also keeps "COM1" from being taken as a file in the current folder.
QString PortLink::devicePath(uint8_t portNumber) const
{
    if (portNumber == 0)
        return {};
    return QStringLiteral("\\\\.\\COM") + QString::number(portNumber);
}

} // namespace zel
