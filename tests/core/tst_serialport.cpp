// SPDX-License-Identifier: MIT
// The termios layer against a bare pseudo-terminal pair: the test holds the
// master side and plays the board.

#include "link/serialport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace zel;

namespace {

// A pseudo-terminal whose master the test reads and writes.
struct PtyPair {
    int master = -1;
    QString slave;

    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = QString::fromLocal8Bit(ptsname(master));
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { closeMaster(); }
    bool ok() const { return master >= 0 && !slave.isEmpty(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void write(const QByteArray &bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else
                QThread::msleep(1);
        }
    }
    QByteArray readUpTo(qsizetype count, int timeoutMs = 2000) const
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < count && timer.elapsed() < timeoutMs) {
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else
                QThread::msleep(1);
        }
        return got;
    }
};

// Bytes written on the master reach the terminal's input a moment later.
bool waitUntilWaiting(SerialPort &port, size_t count)
{
    QElapsedTimer timer;
    timer.start();
    while (port.waiting() < count && timer.elapsed() < 2000)
        QThread::msleep(1);
    return port.waiting() == count;
}

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int v = 0; v < 256; ++v)
        bytes.append(char(v));
    return bytes;
}

// Another process without root's rights: nobody when the tests run as
// root, otherwise the user's own second process, which is what a second copy
// of the tool started by the same user would be.
QProcess::ExitStatus runUnprivileged(const QStringList &command, int &exitCode)
{
    QProcess p;
    if (::geteuid() == 0) {
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                       QStringLiteral("--clear-groups")}
                                               + command);
    } else {
        p.start(command.constFirst(), command.mid(1));
    }
    p.waitForFinished(10000);
    exitCode = p.exitCode();
    return p.exitStatus();
}

// Opens path read-write from another unprivileged process; true when the open worked.
bool openUnprivileged(const QString &path)
{
    int code = -1;
    return runUnprivileged({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\""), path}, code)
               == QProcess::NormalExit
           && code == 0;
}

// Opens path and takes its lock from another unprivileged process, as a
// second copy of the tool would; true when both worked.
bool lockUnprivileged(const QString &path)
{
    int code = -1;
    return runUnprivileged({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\" && flock -n -x 3"), path},
                           code)
               == QProcess::NormalExit
           && code == 0;
}

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makeLineRequestsTheBoardsLine_data();
    void makeLineRequestsTheBoardsLine();
    void openAppliesTheLine();
    void allByteValuesPassUnchanged();
    void readTakesAtMostWhatWaits();
    void secondOpenFails();
    void exclusiveUseIsALock();
    void nonTerminalsDoNotOpen_data();
    void nonTerminalsDoNotOpen();
    void closedPortIsSilent();
    void deviceGoneMakesEveryCallANoOp_data();
    void deviceGoneMakesEveryCallANoOp();
};

// Parity and stop bits cannot be seen on a pseudo-terminal, so the flags the
// layer asks for are checked here, starting from settings it must override.
void TestSerialPort::makeLineRequestsTheBoardsLine_data()
{
    QTest::addColumn<bool>("startAllSet");
    QTest::newRow("from all flags clear") << false;
    QTest::newRow("from all flags set") << true;
}

void TestSerialPort::makeLineRequestsTheBoardsLine()
{
    QFETCH(bool, startAllSet);
    termios t;
    memset(&t, startAllSet ? 0xFF : 0x00, sizeof t);
    SerialPort::makeLine(t);

    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    for (tcflag_t on : {tcflag_t(PARENB), tcflag_t(PARODD), tcflag_t(CSTOPB), tcflag_t(CLOCAL), tcflag_t(CREAD)})
        QVERIFY2(t.c_cflag & on, qPrintable(QString::number(on, 8)));
    QCOMPARE(t.c_cflag & CRTSCTS, tcflag_t(0));
    // No flow control, and no byte dropped, marked, stripped or translated.
    QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IGNBRK | BRKINT),
             tcflag_t(0));
    QCOMPARE(t.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(t.c_cc[VMIN], cc_t(0));
    QCOMPARE(t.c_cc[VTIME], cc_t(0));
    QCOMPARE(cfgetispeed(&t), speed_t(B19200));
    QCOMPARE(cfgetospeed(&t), speed_t(B19200));
}

void TestSerialPort::openAppliesTheLine()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPort port;
    QVERIFY(port.open(pty.slave));

    // The master reports the terminal side's settings; the kernel keeps CS8
    // and drops PARENB on a pseudo-terminal, but the rest is as requested.
    termios t{};
    QCOMPARE(tcgetattr(pty.master, &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B19200));
    QVERIFY(t.c_cflag & PARODD);
    QVERIFY(t.c_cflag & CSTOPB);
    QVERIFY(t.c_cflag & CLOCAL);
    QCOMPARE(t.c_iflag & (IXON | IXOFF | INPCK | PARMRK | ISTRIP | ICRNL), tcflag_t(0));
    QCOMPARE(t.c_lflag & (ICANON | ECHO), tcflag_t(0));
}

void TestSerialPort::allByteValuesPassUnchanged()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPort port;
    QVERIFY(port.open(pty.slave));
    const QByteArray values = allByteValues();

    pty.write(values);
    QVERIFY(waitUntilWaiting(port, 256));
    QByteArray received(256, '\0');
    QCOMPARE(port.read(reinterpret_cast<uint8_t *>(received.data()), 256), size_t(256));
    QCOMPARE(received, values);

    port.send(reinterpret_cast<const uint8_t *>(values.constData()), size_t(values.size()));
    QCOMPARE(pty.readUpTo(256), values);
}

void TestSerialPort::readTakesAtMostWhatWaits()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPort port;
    QVERIFY(port.open(pty.slave));
    uint8_t buffer[64];
    QCOMPARE(port.read(buffer, sizeof buffer), size_t(0)); // nothing waits: no block

    pty.write("abcdef");
    QVERIFY(waitUntilWaiting(port, 6));
    QCOMPARE(port.read(buffer, 4), size_t(4));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 4), QByteArray("abcd"));
    QCOMPARE(port.waiting(), size_t(2));
    QCOMPARE(port.read(buffer, sizeof buffer), size_t(2));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 2), QByteArray("ef"));
}

// The lock binds every user, root too.
void TestSerialPort::secondOpenFails()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPort first, second;
    QVERIFY(first.open(pty.slave));
    QVERIFY(!second.open(pty.slave));
    QCOMPARE(second.error(), EBUSY);
    QVERIFY(!second.isOpen());

    first.close();
    QVERIFY(second.open(pty.slave));
}

// Exclusive use is the lock alone, which binds every user and ends with the
// open file. No flag is put on the terminal (it would outlive a crash of the
// tool while the board side keeps the terminal), so a program that opens the
// port without asking for the lock is not kept out.
void TestSerialPort::exclusiveUseIsALock()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    QVERIFY(::chmod(QFile::encodeName(pty.slave).constData(), 0666) == 0);
    QVERIFY2(lockUnprivileged(pty.slave), "an unprivileged lock must work before the test");

    SerialPort port;
    QVERIFY(port.open(pty.slave));
    QVERIFY(!lockUnprivileged(pty.slave));
    QVERIFY(openUnprivileged(pty.slave));
    port.close();
    QVERIFY(lockUnprivileged(pty.slave));
}

void TestSerialPort::nonTerminalsDoNotOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing path") << "missing";
    QTest::newRow("regular file") << "file";
    QTest::newRow("directory") << "directory";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("character device that is no terminal") << "null";
}

void TestSerialPort::nonTerminalsDoNotOpen()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("COM1"));
    if (kind == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("COM1")));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("null")) {
        path = QStringLiteral("/dev/null");
    }

    SerialPort port;
    QVERIFY(!port.open(path));
    QVERIFY(!port.isOpen());
    QVERIFY(port.error() != 0);
}

void TestSerialPort::closedPortIsSilent()
{
    SerialPort port;
    uint8_t byte = 0x17;
    uint8_t buffer[4] = {1, 2, 3, 4};
    port.send(&byte, 1);
    QCOMPARE(port.waiting(), size_t(0));
    QCOMPARE(port.read(buffer, sizeof buffer), size_t(0));
    QCOMPARE(buffer[0], uint8_t(1));
    QVERIFY(!port.wentAway());
}

// The board's end closes while bytes may still wait; the first call that
// meets the hang-up closes the port, and nothing afterwards touches it.
void TestSerialPort::deviceGoneMakesEveryCallANoOp_data()
{
    QTest::addColumn<QString>("firstCall");
    QTest::addColumn<bool>("bytesWaiting");
    QTest::newRow("waiting, idle line") << "waiting" << false;
    QTest::newRow("waiting, bytes pending") << "waiting" << true;
    QTest::newRow("read, bytes pending") << "read" << true;
    QTest::newRow("send") << "send" << false;
    // Nothing touched the line since: the question itself looks.
    QTest::newRow("wentAway, idle line") << "wentAway" << false;
}

void TestSerialPort::deviceGoneMakesEveryCallANoOp()
{
    QFETCH(QString, firstCall);
    QFETCH(bool, bytesWaiting);
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPort port;
    QVERIFY(port.open(pty.slave));
    if (bytesWaiting) {
        pty.write(QByteArray(100, 'x'));
        QVERIFY(waitUntilWaiting(port, 100));
    }
    pty.closeMaster();

    QElapsedTimer timer;
    timer.start();
    uint8_t buffer[256];
    uint8_t byte = 0x17;
    if (firstCall == QLatin1String("waiting"))
        QCOMPARE(port.waiting(), size_t(0));
    else if (firstCall == QLatin1String("read"))
        QCOMPARE(port.read(buffer, sizeof buffer), size_t(0));
    else if (firstCall == QLatin1String("send"))
        port.send(&byte, 1);
    QVERIFY(port.wentAway());
    QVERIFY(!port.isOpen());

    for (int i = 0; i < 3; ++i) {
        port.send(&byte, 1);
        QCOMPARE(port.waiting(), size_t(0));
        QCOMPARE(port.read(buffer, sizeof buffer), size_t(0));
    }
    // A generous bound: what matters is that nothing waits on the dead line.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
