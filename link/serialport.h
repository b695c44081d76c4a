// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct termios;

namespace zel {

// A thin layer over termios that gives the capture board's line:
// 19200 baud, 8 data bits, odd parity, two stop bits, no flow control,
// DTR and RTS high, every byte value delivered as received, exclusive use.
//
// Why a layer of our own rather than a serial-port library (measured on
// Debian 12; check these before swapping it for one):
// - pseudo-terminals: the simulated board and the tests run on them, and
//   libserialport 0.1.1 cannot open one at all;
// - send() returns only once the byte has left the transmitter (tcdrain),
//   which the board's timing relies on; event-driven libraries only queue;
// - exclusive use must hold for root as well and end with the process
//   however it ends: a flock() on the open file does both; a TIOCEXCL flag
//   on the terminal lets root through and outlives a crash, and Qt
//   SerialPort's lock file in /var/lock binds only programs that look there;
// - a hang-up (adapter pulled, board side closed) closes the port once and
//   quietly; Qt SerialPort 6.4 reports a read error on every pass of the
//   event loop instead, a busy loop.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens an existing device for exclusive use and sets the line.
    // Exclusive means an advisory flock() on the device: it keeps out every
    // program that asks for the same lock (another copy of this tool, root
    // included) and dies with the process, even one killed by SIGKILL. A
    // program that opens the device without asking for the lock is not kept
    // out. On failure returns false; error() holds errno (EBUSY: held).
    bool open(const QString &device);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }

    // Writes the bytes and returns once they have left the transmitter.
    // Does nothing when the port is not open.
    void send(const uint8_t *data, size_t count);

    // Bytes received and waiting to be read; 0 when the port is not open.
    size_t waiting();

    // Reads at most max of the bytes waiting, never blocking; returns the count.
    size_t read(uint8_t *buffer, size_t max);

    // A device that went away (unplugged, pseudo-terminal closed) closes the
    // port: every later call does nothing, as with a port never opened.
    // Looks at the line first, so that a device pulled while the port was
    // idle shows here too. A new open() clears it.
    bool wentAway();

    // The line settings this layer asks for, applied to t (exposed for tests,
    // since a pseudo-terminal ignores parity and stop bits).
    static void makeLine(termios &t);

private:
    void lost(int err);
    void checkHangUp();

    int m_fd = -1;
    int m_error = 0;
    bool m_gone = false;
};

} // namespace zel
