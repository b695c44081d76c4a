// SPDX-License-Identifier: MIT
#include "link/portlink.h"

#include <algorithm>
#include <utility>

namespace zel {

PortLink::PortLink(QString directory)
    : m_directory(std::move(directory))
{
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
