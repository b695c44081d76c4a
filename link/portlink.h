// SPDX-License-Identifier: MIT
#pragma once

#include "link/serialport.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zel {

// The tool's link to the capture board: the port named COMn, one-byte
// commands, and reads of whatever has arrived.
class PortLink {
public:
    // directory: the executable's directory. On Linux, where it holds a
    // ports folder, COMn is ports/COMn there (normally a symbolic link to a
    // device) and nothing else, even when that entry is missing; without the
    // folder it is /dev/ttyS(n-1). On Windows COMn is \\.\COMn. COM0 names
    // no device.
    explicit PortLink(QString directory);

    // Releases the port held, then opens COM<portNumber>. False when the
    // open failed; PortName() names the port for the message.
    bool OpenPort(uint8_t portNumber);
    // Releases the port held, then opens the device at path itself, with the
    // same line and exclusivity; PortName() is then the path.
    bool OpenDevice(const QString &path);
    void ClosePort();

    // Sends CommandByte and waits until it has left the transmitter.
    void SendCommand(uint8_t command);

    // Takes at most max of the bytes waiting into RxBuffer; RxCount says how many.
    void ReadAvailable(uint32_t max);

    QString PortName() const { return m_portName; }
    QString devicePath(uint8_t portNumber) const;
    bool isOpen() const { return m_port.isOpen(); }
    // The system's code (SerialPort::error()) of the last failed open, or of
    // the failure that lost the device.
    int lastError() const { return m_port.error(); }
    // The device of the open port went away (see SerialPort::wentAway).
    bool wentAway() { return m_port.wentAway(); }

    uint8_t CommandByte = 0;
    std::array<uint8_t, 2049> RxBuffer{};
    uint32_t RxCount = 0;

private:
    QString m_directory;
    QString m_portName;
    SerialPort m_port;
};

// The message shown when a port cannot be opened (caption "Error").
QString portFailureText(const QString &portName);

} // namespace zel
