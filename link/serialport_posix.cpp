// SPDX-License-Identifier: MIT
#include "link/serialport.h"

#include "core/filename.h"


#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace zel {

namespace {

// Errors after which the device is no longer there: a USB adapter pulled
// out, a pseudo-terminal whose other side has closed.
bool isGoneError(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

int64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

SerialPort::~SerialPort()
{
    close();
}

void SerialPort::makeLine(termios &t)
{
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | CRTSCTS | PARENB | PARODD | CSTOPB);
    t.c_cflag |= CS8 | PARENB | PARODD | CSTOPB | CLOCAL | CREAD;
    // Every byte is delivered as received: parity is generated on output but
    // a character with a line error is neither dropped, marked nor stripped.
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP
                           | IGNBRK | BRKINT | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
}

bool SerialPort::open(const QString &device)
{
    close();
    m_gone = false;
    m_error = 0;

    const QByteArray path = fileNameToBytes(device);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    auto fail = [&](int err) {
        ::close(fd);
        m_error = err;
        return false;
    };

    struct stat st{};
    if (fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISCHR(st.st_mode))
        return fail(ENOTTY);
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return fail(errno);
    // The lock keeps a second open out, root's too, and goes with the open
    // file when the process ends in any way. TIOCEXCL is not used: it marks
    // the terminal itself, so after a crash or a SIGKILL it would stay while
    // the other side holds the terminal, and lock every user but root out.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);

    makeLine(t);
    tcsetattr(fd, TCSANOW, &t);
    // A pseudo-terminal has no modem lines and answers ENOTTY.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);

    m_handle = fd;
    return true;
}

void SerialPort::close()
{
    if (m_handle == NoHandle)
        return;
    ::close(int(m_handle));
    m_handle = NoHandle;
}

void SerialPort::lost(int err)
{
    m_error = err;
    if (m_handle != NoHandle)
        ::close(int(m_handle));
    m_handle = NoHandle;
    m_gone = true;
}

void SerialPort::send(const uint8_t *data, size_t count)
{
    if (m_handle == NoHandle)
        return;
    const int64_t giveUp = monotonicMs() + WriteGiveUpMs;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(int(m_handle), data + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        const int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR)
            continue;
        if (err != EAGAIN) {
            if (isGoneError(err))
                lost(err);
            return;
        }
        const int64_t left = giveUp - monotonicMs();
        if (left <= 0)
            return;
        pollfd p{int(m_handle), POLLOUT, 0};
        if (poll(&p, 1, int(std::min<int64_t>(left, 50))) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            lost(EIO);
            return;
        }
    }
    while (tcdrain(int(m_handle)) != 0) {
        if (errno == EINTR)
            continue;
        if (isGoneError(errno))
            lost(errno);
        return;
    }
}

// A hang-up shows at once in poll, without waiting for a read to fail.
void SerialPort::checkHangUp()
{
    pollfd p{int(m_handle), POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        lost(EIO);
}

size_t SerialPort::waiting()
{
    if (m_handle == NoHandle)
        return 0;
    checkHangUp();
    if (m_handle == NoHandle)
        return 0;
    int count = 0;
    if (ioctl(int(m_handle), FIONREAD, &count) != 0) {
        if (isGoneError(errno))
            lost(errno);
        return 0;
    }
    return count > 0 ? size_t(count) : 0;
}

size_t SerialPort::read(uint8_t *buffer, size_t max)
{
    const size_t want = std::min(max, waiting());
    if (want == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(int(m_handle), buffer, want);
        if (n > 0)
            return size_t(n);
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes were waiting, so an end of file means the line hung up.
        if (n == 0 || isGoneError(errno))
            lost(n == 0 ? EIO : errno);
        return 0;
    }
}

} // namespace zel
