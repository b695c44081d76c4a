// SPDX-License-Identifier: MIT
#include "link/portlink.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace zel {

PortLink::PortLink(QString directory)
    : m_directory(std::move(directory))
{
}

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
    if (lstat(QFile::encodeName(folder).constData(), &st) == 0)
        return folder + QStringLiteral("/COM") + QString::number(portNumber);
    return QStringLiteral("/dev/ttyS") + QString::number(portNumber - 1);
}

bool PortLink::OpenPort(uint8_t portNumber)
{
    ClosePort();
    m_portName = QStringLiteral("COM") + QString::number(portNumber);
    const QString device = devicePath(portNumber);
    return !device.isEmpty() && m_port.open(device);
}

bool PortLink::OpenDevice(const QString &path)
{
    ClosePort();
    m_portName = path;
    return m_port.open(path);
}

void PortLink::ClosePort()
{
    m_port.close();
}

void PortLink::SendCommand(uint8_t command)
{
    CommandByte = command;
    m_port.send(&CommandByte, 1);
}

void PortLink::ReadAvailable(uint32_t max)
{
    // The read takes only what is waiting; with nothing waiting RxBuffer
    // stays as it was.
    RxCount = uint32_t(m_port.read(RxBuffer.data(), std::min(size_t(max), RxBuffer.size())));
}

QString portFailureText(const QString &portName)
{
    return QStringLiteral("Niewłaściwa nazwa portu ") + portName + QStringLiteral(" lub jest on aktywny ");
}

} // namespace zel
