// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>

namespace zel {

class PortLink;

// What a command-line front end can tell about a serial port beyond "it
// failed": which devices exist, who holds one, why an open was refused.
// The window keeps its one message; these texts are for standard error.
// What the system can tell differs: portdiagnostics_posix.cpp looks into
// /dev and /proc, portdiagnostics_win.cpp into the registry.

// The serial devices on this machine. Linux: every /dev/serial/by-id entry
// as "name -> target", then /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*.
// Windows: the ports in HARDWARE\DEVICEMAP\SERIALCOMM as "COMn (driver's
// device)", by number.
QStringList serialDevicesPresent();

struct PortHolder {
    pid_t pid = 0;
    QString command; // the program's name, empty when /proc does not tell
    bool operator==(const PortHolder &) const = default;
};

// The processes that hold device: the owners of a lock on it in /proc/locks,
// or else every other process that has it open in /proc/*/fd (as far as
// this user may look). Empty when /proc tells nothing, and on Windows,
// which does not tell who holds a port.
QList<PortHolder> portHolders(const QString &device);

// "COM3 (/dev/ttyS2)"; a device named by its path is just the path.
QString portLabel(const QString &portName, const QString &device);

// Why opening device failed (err: the system's code of the open, see
// SerialPort::error()) and what to do about it, in lines without a trailing
// line end. portName is what the user named.
QString openFailureText(const QString &portName, const QString &device, int err);

// The device was lost while the capture ran (err: the system's code of that
// failure).
QString vanishedText(const QString &portName, const QString &device, int err);

// One COMn as a PortLink maps it.
struct PortMapping {
    uint8_t number = 0;
    QString path;       // what devicePath() gives
    QString linkTarget; // where path points when it is a symbolic link; on
                        // Windows the driver's device behind the port
    bool exists = false;
    bool accessible = false; // may be opened for reading and writing (as far
                             // as the system tells without opening it)
    QString owner;           // "root:dialout crw-rw----" when it exists; empty on Windows
};

PortMapping describeMapping(const PortLink &link, uint8_t number);

// COM1 to COM32 as link maps them, configured marked with '*' (0: none),
// then the serial devices present. On Windows the ports Windows knows, in
// the same columns, and the configured one also when it is absent.
QString portListText(const PortLink &link, uint8_t configured);

} // namespace zel
