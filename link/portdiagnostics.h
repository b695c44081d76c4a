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

// The serial devices on this machine: every /dev/serial/by-id entry as
// "name -> target", then /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*.
QStringList serialDevicesPresent();

struct PortHolder {
    pid_t pid = 0;
    QString command; // the program's name, empty when /proc does not tell
    bool operator==(const PortHolder &) const = default;
};

// The processes that hold device: the owners of a lock on it in /proc/locks,
// or else every other process that has it open in /proc/*/fd (as far as
// this user may look). Empty when /proc tells nothing.
QList<PortHolder> portHolders(const QString &device);

// "COM3 (/dev/ttyS2)"; a device named by its path is just the path.
QString portLabel(const QString &portName, const QString &device);

// Why opening device failed (err: errno of the open) and what to do about
// it, in lines without a trailing line end. portName is what the user named.
QString openFailureText(const QString &portName, const QString &device, int err);

// The device was lost while the capture ran (err: errno of that failure).
QString vanishedText(const QString &portName, const QString &device, int err);

// One COMn as a PortLink maps it.
struct PortMapping {
    uint8_t number = 0;
    QString path;       // what devicePath() gives
    QString linkTarget; // where path points when it is a symbolic link
    bool exists = false;
    bool accessible = false; // may be opened for reading and writing
    QString owner;           // "root:dialout crw-rw----" when it exists
};

PortMapping describeMapping(const PortLink &link, uint8_t number);

// COM1 to COM32 as link maps them, configured marked with '*' (0: none),
// then the serial devices present.
QString portListText(const PortLink &link, uint8_t configured);

} // namespace zel
