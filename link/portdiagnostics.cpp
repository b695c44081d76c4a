// SPDX-License-Identifier: MIT
#include "link/portdiagnostics.h"

namespace zel {

QString portLabel(const QString &portName, const QString &device)
{
    if (device.isEmpty())
        return portName;
    if (portName.isEmpty() || portName == device)
        return device;
    return portName + QStringLiteral(" (") + device + QLatin1Char(')');
}

} // namespace zel
