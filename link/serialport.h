// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct termios;
struct _DCB;
struct _COMMTIMEOUTS;

namespace zel {

// A thin layer over the system's serial calls that gives the capture
// board's line: 19200 baud, 8 data bits, odd parity, two stop bits, no flow
// control, DTR and RTS high, every byte value delivered as received,
// exclusive use. termios on Linux (serialport_posix.cpp), the Win32
// communications calls on Windows (serialport_win.cpp).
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
    // On Linux exclusive means an advisory flock() on the device: it keeps
    // out every program that asks for the same lock (another copy of this
    // tool, root included) and dies with the process, even one killed by
    // SIGKILL; a program that opens the device without asking for the lock
    // is not kept out. On Windows the port is opened with no sharing, which
    // keeps every other opener out. On failure returns false; error() holds
    // the system's code (see error()).
    bool open(const QString &device);
    void close();
    bool isOpen() const { return m_handle != NoHandle; }
    // The system's code of the failed open or of the failure that lost the
    // device: errno on Linux (EBUSY: held), GetLastError() on Windows
    // (ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION: held).
    int error() const { return m_error; }
    // The system's handle of the open port (a descriptor, a HANDLE), for
    // tests that read the settings back; -1 while closed.
    intptr_t nativeHandle() const { return m_handle; }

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

    // The line settings this layer asks for, applied to the settings read
    // from the device (exposed for tests, since a pseudo-terminal ignores
    // parity and stop bits, and Wine on one reads 8N1 back). Each is defined
    // on its own system only.
    static void makeLine(termios &t);
    static void makeLine(_DCB &dcb);
    // Windows: reads return at once with what is waiting, a write gives up
    // as the Linux one does.
    static void makeTimeouts(_COMMTIMEOUTS &timeouts);

private:
    // A descriptor on Linux, a HANDLE on Windows; INVALID_HANDLE_VALUE is
    // all bits set, as -1 is.
    static constexpr intptr_t NoHandle = -1;
    // Without flow control a command leaves a real UART within a character
    // time; only a pseudo-terminal whose reader stopped, or a driver that
    // hangs, can hold it back, and the user-interface thread must not hang
    // on that.
    static constexpr int WriteGiveUpMs = 1000;

    void lost(int err);
    void checkHangUp();

    intptr_t m_handle = NoHandle;
    // Windows: a named object that marks the port taken for every copy of
    // this tool, where the system's own refusal of a second opener is not
    // enforced (Wine). Linux keeps its lock on the descriptor itself.
    intptr_t m_claim = NoHandle;
    int m_error = 0;
    bool m_gone = false;
};

} // namespace zel
