// SPDX-License-Identifier: MIT
#include "link/portlink.h"

#include "core/filename.h"


#include <sys/stat.h>

namespace zel {

QString PortLink::devicePath(uint8_t portNumber) const
{
    if (portNumber == 0)
        return {};
    // Where a ports folder stands, it alone says which device is COMn: a
    // missing or dangling entry then fails with the port message instead of
    // sending the board's commands to whatever /dev/ttyS happens to be there.
    // lstat, so that a ports link pointing nowhere still counts as the folder.
    const QString folder = m_directory + QStringLiteral("/ports");
    struct stat st{};
    if (lstat(fileNameToBytes(folder).constData(), &st) == 0)
        return folder + QStringLiteral("/COM") + QString::number(portNumber);
    return QStringLiteral("/dev/ttyS") + QString::number(portNumber - 1);
}

} // namespace zel
