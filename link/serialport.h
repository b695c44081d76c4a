#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct termios;

namespace zel {

// A thin layer over termios that gives the capture board's line:
// 19200 baud, 8 data bits, odd parity, two stop bits, no flow control,
// DTR and RTS high, every byte value delivered as received, exclusive use.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens an existing device for exclusive use and sets the line.
    // On failure returns false; error() holds errno.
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
    bool wentAway() const { return m_gone; }

    // The line settings this layer asks for, applied to t (exposed for tests,
    // since a pseudo-terminal ignores parity and stop bits).
    static void makeLine(termios &t);

private:
    void lost(int err);

    int m_fd = -1;
    int m_error = 0;
    bool m_gone = false;
};

} // namespace zel
