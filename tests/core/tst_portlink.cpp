// SPDX-License-Identifier: MIT
// The link as the window uses it (COMn names, one-byte commands, reads of
// what has arrived), and the simulated board that stands in for the device.

#include "analysis/decoder.h"
#include "analysis/dump.h"
#include "link/acquisition.h"
#include "link/portlink.h"
#include "simboard.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace zel;
using zel::test::writeFileOk;

namespace {

// A pseudo-terminal published as dir/ports/COMn, with the test holding the
// master (the board's end) and, like the simulator, one terminal-side
// descriptor through which it can see how many bytes wait.
struct BarePort {
    int master = -1;
    int holder = -1;
    QString slave;

    BarePort(const QString &directory, int n)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = QString::fromLocal8Bit(ptsname(master));
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        holder = ::open(QFile::encodeName(slave).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        tcgetattr(holder, &raw);
        cfmakeraw(&raw);
        tcsetattr(holder, TCSANOW, &raw);
        QDir(directory).mkpath(QStringLiteral("ports"));
        QFile::link(slave, directory + QStringLiteral("/ports/COM") + QString::number(n));
    }
    ~BarePort() { hangUp(); }
    bool ok() const { return master >= 0 && holder >= 0; }
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        if (holder >= 0)
            ::close(holder);
        master = holder = -1;
    }
    int waiting() const
    {
        int n = 0;
        ioctl(holder, FIONREAD, &n);
        return n;
    }
    bool write(const QByteArray &bytes) const
    {
        qsizetype done = 0;
        QElapsedTimer timer;
        timer.start();
        while (done < bytes.size() && timer.elapsed() < 2000) {
            const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else
                QThread::msleep(1);
        }
        while (waiting() < bytes.size() && timer.elapsed() < 2000)
            QThread::msleep(1);
        return waiting() == bytes.size();
    }
};

QByteArray counting(int count, int from = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((from + i) & 0xFF));
    return bytes;
}

QByteArray delivered(const PortLink &link)
{
    return QByteArray(reinterpret_cast<const char *>(link.RxBuffer.data()), qsizetype(link.RxCount));
}

// Polls the way the acquisition does until count bytes came or time is up.
QByteArray collect(PortLink &link, qsizetype count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < timeoutMs) {
        link.ReadAvailable(uint32_t(link.RxBuffer.size()));
        got += delivered(link);
        QThread::msleep(10);
    }
    return got;
}

struct SimResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

SimResult runSim(const QStringList &arguments)
{
    QProcess p;
    p.start(SimBoard::program(), arguments);
    p.waitForFinished(20000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QByteArray writeDump(const QStringList &arguments)
{
    const SimResult r = runSim(arguments + QStringList{QStringLiteral("--write-dump"), QStringLiteral("-")});
    if (r.exitCode != 0)
        qWarning("zelvanor-sim: %s", r.err.constData());
    return r.out;
}

DecodedDump decode(const QByteArray &bytes)
{
    std::array<uint8_t, dump::Size> d{};
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), dump::Size), d.begin());
    return decodeDump(d);
}

bool checksumOk(const QByteArray &bytes)
{
    return bytes.size() >= qsizetype(dump::Size) && decode(bytes).crcOk;
}

} // namespace

class TestPortLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void portNamesMapToDevices_data();
    void portNamesMapToDevices();
    void failedOpenNamesThePort_data();
    void failedOpenNamesThePort();
    void withoutPortNothingHappens_data();
    void withoutPortNothingHappens();
    void heldPortCannotBeOpenedAgain();
    void openReleasesThePortHeldBefore();
    void readAvailableTakesAtMostItsLimit_data();
    void readAvailableTakesAtMostItsLimit();
    void readAvailableWithNothingWaitingLeavesBuffer();
    void deviceGoneMidRead();
    void replyDuringTheCommandIsKept();

    void boardReceivesCommands();
    void boardAnswersWithAWholeDumpAtLineRate();
    void boardVanishesMidReply();
    void boardFaults_data();
    void boardFaults();
    void scenarioBecomesDump();
    void scenarioOverflowEndsInBufferFull_data();
    void scenarioOverflowEndsInBufferFull();
    void shippedScenariosDecodeCleanly_data();
    void shippedScenariosDecodeCleanly();
    void badScenarioIsRefused_data();
    void badScenarioIsRefused();
    void hostileOptionValuesAreRefused_data();
    void hostileOptionValuesAreRefused();
    void replayIsASmallRegularFile_data();
    void replayIsASmallRegularFile();
    void plantedLockTextIsEscaped();
};

void TestPortLink::portNamesMapToDevices_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("ports"); // what stands as ports/ and ports/COM<number>
    QTest::addColumn<QString>("device"); // relative to the directory when it starts with ports/

    QTest::newRow("COM1 without a ports folder") << 1 << "none" << "/dev/ttyS0";
    QTest::newRow("COM2 without a ports folder") << 2 << "none" << "/dev/ttyS1";
    QTest::newRow("COM10 without a ports folder") << 10 << "none" << "/dev/ttyS9";
    QTest::newRow("COM32 without a ports folder") << 32 << "none" << "/dev/ttyS31";
    QTest::newRow("COM255 without a ports folder") << 255 << "none" << "/dev/ttyS254";
    QTest::newRow("COM1 with ports/COM1") << 1 << "link" << "ports/COM1";
    QTest::newRow("COM32 with ports/COM32") << 32 << "link" << "ports/COM32";
    // The folder alone answers: a missing entry never falls back to /dev/ttyS.
    QTest::newRow("COM1 missing from the folder") << 1 << "folder" << "ports/COM1";
    // An adapter unplugged behind its /dev/serial/by-id link.
    QTest::newRow("COM1 dangling link") << 1 << "dangling" << "ports/COM1";
    QTest::newRow("ports a dangling link itself") << 1 << "dangling folder" << "ports/COM1";
    QTest::newRow("COM0 names no device") << 0 << "none" << "";
    QTest::newRow("COM0 names no device, with a folder") << 0 << "folder" << "";
}

void TestPortLink::portNamesMapToDevices()
{
    QFETCH(int, number);
    QFETCH(QString, ports);
    QFETCH(QString, device);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entry = dir.filePath(QStringLiteral("ports/COM%1").arg(number));
    if (ports == QLatin1String("dangling folder")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("unplugged")), dir.filePath(QStringLiteral("ports"))));
    } else if (ports != QLatin1String("none")) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ports")));
        // A neighbouring port's link must not be taken for this one.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("ports/COM3"))));
    }
    if (ports == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), entry));
    else if (ports == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("by-id/usb-adapter")), entry));

    PortLink link(dir.path());
    QCOMPARE(link.devicePath(uint8_t(number)), device.startsWith(QLatin1String("ports/")) ? dir.filePath(device) : device);
}

void TestPortLink::failedOpenNamesThePort_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");

    QTest::newRow("COM0") << 0 << "COM0" << "no device";
    QTest::newRow("COM3 dangling link") << 3 << "COM3" << "dangling";
    QTest::newRow("COM12 regular file") << 12 << "COM12" << "file";
    QTest::newRow("COM32 directory") << 32 << "COM32" << "directory";
}

// The ports/COMn entries decide the outcome here, so /dev/ttyS* on the
// test machine cannot make an open succeed by accident.
void TestPortLink::failedOpenNamesThePort()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ports")));
    const QString entry = dir.filePath(QStringLiteral("ports/") + name);
    if (why == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), entry));
    } else if (why == QLatin1String("file")) {
        QVERIFY(writeFileOk(entry, QByteArray()));
    } else if (why == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(entry));
    }

    PortLink link(dir.path());
    QVERIFY(!link.OpenPort(uint8_t(number)));
    QVERIFY(!link.isOpen());
    QCOMPARE(link.PortName(), name);
    QCOMPARE(portFailureText(link.PortName()),
             QStringLiteral("Niewłaściwa nazwa portu ") + name + QStringLiteral(" lub jest on aktywny "));
}

void TestPortLink::withoutPortNothingHappens_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("never opened") << "none";
    QTest::newRow("after a failed open") << "failed";
    QTest::newRow("after closing") << "closed";
}

void TestPortLink::withoutPortNothingHappens()
{
    QFETCH(QString, state);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path());
    if (state == QLatin1String("failed")) {
        QVERIFY(!link.OpenPort(0));
    } else if (state == QLatin1String("closed")) {
        QVERIFY(link.OpenPort(1));
        link.ClosePort();
    }
    QVERIFY(port.write("pending"));

    link.RxBuffer.fill(0xA5);
    link.RxCount = 7;
    link.SendCommand(CmdGetI2C);
    QCOMPARE(link.CommandByte, CmdGetI2C);
    link.ReadAvailable(2049);
    QCOMPARE(link.RxCount, 0u);
    QVERIFY(std::all_of(link.RxBuffer.begin(), link.RxBuffer.end(), [](uint8_t b) { return b == 0xA5; }));

    // Nothing reached the board's end, and nothing was taken from it.
    char byte;
    QCOMPARE(::read(port.master, &byte, 1), ssize_t(-1));
    QCOMPARE(port.waiting(), 7);
}

void TestPortLink::heldPortCannotBeOpenedAgain()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink first(dir.path()), second(dir.path());
    QVERIFY(first.OpenPort(1));
    QVERIFY(!second.OpenPort(1));
    QCOMPARE(second.PortName(), QStringLiteral("COM1"));
    QCOMPARE(portFailureText(second.PortName()), QStringLiteral("Niewłaściwa nazwa portu COM1 lub jest on aktywny "));

    first.ClosePort();
    QVERIFY(second.OpenPort(1));
}

// A change to a port that fails leaves no port open, not the old one.
void TestPortLink::openReleasesThePortHeldBefore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path()), other(dir.path());
    QVERIFY(link.OpenPort(1));
    QVERIFY(link.OpenPort(1)); // reopening the same port must not trip over itself
    QVERIFY(!link.OpenPort(0));
    QVERIFY(!link.isOpen());
    QVERIFY(other.OpenPort(1));

    link.SendCommand(CmdStart);
    char byte;
    QCOMPARE(::read(port.master, &byte, 1), ssize_t(-1));
}

void TestPortLink::readAvailableTakesAtMostItsLimit_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");

    QTest::newRow("fewer than max") << 10 << 2049 << 10;
    QTest::newRow("more than max") << 100 << 40 << 40;
    QTest::newRow("exactly max") << 40 << 40 << 40;
    QTest::newRow("max 0") << 5 << 0 << 0;
    // RxBuffer holds 2049 bytes, whatever the caller asks for.
    QTest::newRow("beyond the buffer") << 3000 << 5000 << 2049;
    QTest::newRow("full buffer") << 3000 << 2049 << 2049;
}

void TestPortLink::readAvailableTakesAtMostItsLimit()
{
    QFETCH(int, sent);
    QFETCH(int, max);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));
    const QByteArray bytes = counting(sent, 7);
    QVERIFY(port.write(bytes));

    link.ReadAvailable(uint32_t(max));
    QCOMPARE(link.RxCount, uint32_t(expected));
    QCOMPARE(delivered(link), bytes.left(expected));
    // The rest stays queued, in order, for the next call.
    QCOMPARE(port.waiting(), sent - expected);
    link.ReadAvailable(2049);
    QCOMPARE(delivered(link), bytes.mid(expected, 2049));
}

void TestPortLink::readAvailableWithNothingWaitingLeavesBuffer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));
    QVERIFY(port.write("abc"));
    link.ReadAvailable(2049);
    QCOMPARE(delivered(link), QByteArray("abc"));

    link.ReadAvailable(2049);
    QCOMPARE(link.RxCount, 0u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(link.RxBuffer.data()), 3), QByteArray("abc"));
}

void TestPortLink::deviceGoneMidRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));
    QVERIFY(port.write(counting(100)));
    link.ReadAvailable(10);
    QCOMPARE(link.RxCount, 10u);
    port.hangUp();

    for (int i = 0; i < 3; ++i) {
        link.ReadAvailable(2049);
        QCOMPARE(link.RxCount, 0u);
        link.SendCommand(CmdGetI2C);
    }
    QVERIFY(!link.isOpen());
    QCOMPARE(delivered(link), QByteArray());
}

// "Get I2C" discards what waited before its command, not after it: a board
// that starts its reply while the command is still held up in the terminal
// keeps every byte. The simulated board's pacing never opens this gap, so
// the terminal's output is filled here to hold the command back.
void TestPortLink::replyDuringTheCommandIsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BarePort port(dir.path(), 1);
    QVERIFY(port.ok());
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));
    QVERIFY(port.write("stale")); // waits from before the click

    QVERIFY(fcntl(port.holder, F_SETFL, fcntl(port.holder, F_GETFL) | O_NONBLOCK) == 0);
    // The kernel moves written bytes on to the master's side a moment later,
    // so fill until a pause makes no more room.
    qsizetype filled = 0;
    const QByteArray block(512, 'f');
    for (qsizetype before = -1; before != filled;) {
        before = filled;
        for (ssize_t n; (n = ::write(port.holder, block.constData(), size_t(block.size()))) > 0;)
            filled += n;
        QCOMPARE(errno, EAGAIN);
        QThread::msleep(50);
    }

    const QByteArray reply = counting(int(dump::Size), 3);
    QByteArray drained;
    std::thread board([&] {
        QThread::msleep(200); // the command waits by now
        port.write(reply);
        // Then the board takes what the terminal holds, and the command goes out.
        QElapsedTimer timer;
        timer.start();
        char buffer[4096];
        while (drained.size() < filled + 1 && timer.elapsed() < 5000) {
            const ssize_t n = ::read(port.master, buffer, sizeof buffer);
            if (n > 0)
                drained.append(buffer, n);
            else
                QThread::msleep(1);
        }
    });
    QElapsedTimer held;
    held.start();
    Acquisition acquisition(link);
    acquisition.getI2C();
    const qint64 heldMs = held.elapsed();
    board.join();

    QVERIFY2(heldMs >= 150, qPrintable(QString::number(heldMs))); // the command really waited
    QCOMPARE(drained.size(), filled + 1);
    QCOMPARE(uint8_t(drained.back()), CmdGetI2C);
    acquisition.Timer1Timer();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(acquisition.CaptureBuffer.data()),
                        qsizetype(acquisition.CaptureCount)),
             reply);
}

void TestPortLink::boardReceivesCommands()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM4")), {QStringLiteral("--silent")}),
             qPrintable(board.errorString()));
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(4));

    link.SendCommand(CmdStart);
    link.SendCommand(CmdGetI2C);
    link.SendCommand(0x00);
    link.SendCommand(0xFF);
    QVERIFY(board.waitForCommands(4));
    QCOMPARE(board.commandsReceived(), (QList<uint8_t>{CmdStart, CmdGetI2C, 0x00, 0xFF}));
    QCOMPARE(link.CommandByte, uint8_t(0xFF));

    board.stop();
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("ports/COM4")))
            && !QFileInfo(dir.filePath(QStringLiteral("ports/COM4"))).isSymLink());
}

void TestPortLink::boardAnswersWithAWholeDumpAtLineRate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1"))), qPrintable(board.errorString()));
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));

    QElapsedTimer timer;
    timer.start();
    link.SendCommand(CmdStart);
    link.SendCommand(CmdGetI2C);
    const QByteArray reply = collect(link, dump::Size, 5000);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(board.waitForReplies(1));
    QCOMPARE(board.repliesSent(), QList<qsizetype>{qsizetype(dump::Size)});
    QCOMPARE(collect(link, 1, 100), QByteArray()); // and nothing after it

    QCOMPARE(reply.size(), qsizetype(dump::Size));
    QVERIFY(checksumOk(reply));
    QCOMPARE(reply, writeDump({}));
    // 1026 characters at 1600 a second take 641 ms; the board may be late on
    // a busy machine but never early.
    QVERIFY2(elapsed >= 600 && elapsed < 10000, qPrintable(QString::number(elapsed)));
}

void TestPortLink::boardVanishesMidReply()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1")), {QStringLiteral("--vanish-after"), QStringLiteral("300")}),
             qPrintable(board.errorString()));
    PortLink link(dir.path());
    QVERIFY(link.OpenPort(1));
    link.SendCommand(CmdGetI2C);

    const QByteArray got = collect(link, dump::Size, 3000);
    QVERIFY(board.waitForExit());
    QVERIFY(board.vanished());
    // Bytes still on their way when the terminal closes are lost with it.
    QVERIFY(got.size() <= 300);
    QCOMPARE(got, writeDump({}).left(got.size()));
    QVERIFY(!link.isOpen());
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("ports/COM1"))).isSymLink());
    link.SendCommand(CmdGetI2C);
    link.ReadAvailable(2049);
    QCOMPARE(link.RxCount, 0u);
}

void TestPortLink::boardFaults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dumpAt"); // where the dump starts in what arrives
    QTest::addColumn<bool>("crcOk");

    QTest::newRow("as built") << QStringList{} << 1026 << 0 << true;
    QTest::newRow("bad checksum") << QStringList{"--bad-checksum"} << 1026 << 0 << false;
    QTest::newRow("short") << QStringList{"--bytes", "1020"} << 1020 << 0 << false;
    QTest::newRow("extra bytes") << QStringList{"--extra", "10"} << 1036 << 0 << true;
    QTest::newRow("stray bytes") << QStringList{"--stray", "3"} << 1029 << 3 << true;
    QTest::newRow("stray and short") << QStringList{"--stray", "2", "--bytes", "100"} << 102 << 2 << false;
    QTest::newRow("nothing") << QStringList{"--bytes", "0"} << 0 << 0 << false;
}

void TestPortLink::boardFaults()
{
    QFETCH(QStringList, options);
    QFETCH(int, size);
    QFETCH(int, dumpAt);
    QFETCH(bool, crcOk);
    const QByteArray clean = writeDump({});
    const QByteArray bytes = writeDump(options);

    QCOMPARE(bytes.size(), qsizetype(size));
    QCOMPARE(bytes.left(dumpAt), QByteArray(dumpAt, '\xFF'));
    const QByteArray dumpPart = bytes.mid(dumpAt);
    QCOMPARE(dumpPart.left(1025), clean.left(dumpPart.left(1025).size()));
    QCOMPARE(checksumOk(dumpPart), crcOk);
}

// The decoder's worked example, as a scenario.
void TestPortLink::scenarioBecomesDump()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("example.txt"));
    QVERIFY(writeFileOk(file, "# worked example\n"
                              "start\n"
                              "byte A0 ack\n"
                              "BYTE 33 nack   # upper case and a trailing comment\n"
                              "stop\n"
                              "full\n"
                              "pc 123\n"
                              "r19 18\n"
                              "r20 0xA0\n"
                              "r21 4\n"));

    const QByteArray bytes = writeDump({QStringLiteral("--scenario"), file});
    QCOMPARE(bytes.size(), qsizetype(dump::Size));
    QCOMPARE(bytes.left(8), QByteArray("\x10\x40\xA0\x45\x32\x20\x80\x00", 8));
    const DecodedDump d = decode(bytes);
    QCOMPARE(d.events.mid(0, 5), (QStringList{"I2C Start", "I2C &HA0 Ack", "I2C &H33 Nack", "I2C Stop", "Buffer Full"}));
    QCOMPARE(d.events.size(), 1018);
    QCOMPARE(d.devicePC, uint16_t(123));
    QCOMPARE(d.r19, QStringLiteral("R19 = 18"));
    QCOMPARE(d.r20, QStringLiteral("R20 = 160"));
    QCOMPARE(d.r21, QStringLiteral("R21 = 4"));
    QVERIFY(d.crcOk);
}

void TestPortLink::scenarioOverflowEndsInBufferFull_data()
{
    QTest::addColumn<int>("byteRecords");
    QTest::addColumn<int>("singles"); // start conditions after them
    QTest::addColumn<int>("fullAt");  // -1: everything fits

    QTest::newRow("510 byte records fill the area exactly") << 510 << 0 << -1;
    QTest::newRow("509 byte records and 2 starts fit exactly") << 509 << 2 << -1;
    QTest::newRow("511 byte records") << 511 << 0 << 1018;
    QTest::newRow("509 byte records and 3 starts") << 509 << 3 << 1019;
    QTest::newRow("600 byte records") << 600 << 0 << 1018;
}

// The area is scanned to offset 1019 and a byte record there would take the
// program counter as its data byte: the board must never put one there.
void TestPortLink::scenarioOverflowEndsInBufferFull()
{
    QFETCH(int, byteRecords);
    QFETCH(int, singles);
    QFETCH(int, fullAt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray text;
    for (int i = 0; i < byteRecords; ++i)
        text += QStringLiteral("byte %1 ack\n").arg(i & 0xFF, 2, 16, QLatin1Char('0')).toLatin1();
    for (int i = 0; i < singles; ++i)
        text += "start\n";
    text += "pc 100\n";
    const QString file = dir.filePath(QStringLiteral("busy.txt"));
    QVERIFY(writeFileOk(file, text));

    const QByteArray bytes = writeDump({QStringLiteral("--scenario"), file});
    QCOMPARE(bytes.size(), qsizetype(dump::Size));
    const DecodedDump d = decode(bytes);
    QVERIFY(d.crcOk);
    QCOMPARE(d.devicePC, uint16_t(100));
    if (fullAt < 0) {
        QVERIFY(!d.events.contains(QStringLiteral("Buffer Full")));
        QCOMPARE(d.events.size(), byteRecords + singles);
        return;
    }
    QCOMPARE(uint8_t(bytes[fullAt]), dump::KindBufferFull);
    for (int i = fullAt + 1; i < int(dump::EventAreaSize); ++i)
        QCOMPARE(uint8_t(bytes[i]), uint8_t(0));
    QCOMPARE(d.events.count(QStringLiteral("Buffer Full")), 1);
    QCOMPARE(d.events.at(d.events.size() - 1 - (int(dump::EventAreaSize) - 1 - fullAt)), QStringLiteral("Buffer Full"));
}

void TestPortLink::shippedScenariosDecodeCleanly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("eeprom") << "eeprom";
    QTest::newRow("temperature") << "temperature";
    QTest::newRow("scan") << "scan";
}

void TestPortLink::shippedScenariosDecodeCleanly()
{
    QFETCH(QString, name);
    // The built-in copy and the file in the source tree are the same.
    const QByteArray bytes = writeDump({QStringLiteral("--scenario"), name});
    QCOMPARE(writeDump({QStringLiteral("--scenario"), SimBoard::scenarioFile(name)}), bytes);

    const DecodedDump d = decode(bytes);
    QVERIFY(d.crcOk);
    QVERIFY(d.devicePC >= 96 && d.devicePC <= 227);
    QVERIFY(d.events.size() > 0);
    QCOMPARE(d.events.first(), QStringLiteral("I2C Start"));
    QVERIFY(!d.events.contains(QStringLiteral("Buffer Full")));
}

void TestPortLink::badScenarioIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("complaint");

    QTest::newRow("not hexadecimal") << QByteArray("start\nbyte G1 ack\n") << QByteArray("line 2");
    QTest::newRow("neither ack nor nack") << QByteArray("byte A0 maybe\n") << QByteArray("line 1");
    QTest::newRow("byte too large") << QByteArray("byte 1A0\n") << QByteArray("line 1");
    QTest::newRow("pc too large") << QByteArray("\n# x\npc 65536\n") << QByteArray("line 3");
    QTest::newRow("register too large") << QByteArray("r20 256\n") << QByteArray("line 1");
    QTest::newRow("unknown item") << QByteArray("restart\n") << QByteArray("line 1");
    QTest::newRow("start with an argument") << QByteArray("start now\n") << QByteArray("line 1");
}

void TestPortLink::badScenarioIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, complaint);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bad.txt"));
    QVERIFY(writeFileOk(file, text));

    const SimResult r = runSim({QStringLiteral("--scenario"), file, QStringLiteral("--write-dump"), QStringLiteral("-")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(complaint), r.err.constData());
}

// Each value is refused before anything runs, with the option, its range and
// status 2; the ones that abort, overflow or take all memory come first.
void TestPortLink::hostileOptionValuesAreRefused_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("wanted");

    const QString bytes = QStringLiteral("a whole number of bytes from 0 to 65536");
    QTest::newRow("stray, 2^64 - 1") << "--stray" << "18446744073709551615" << bytes;
    QTest::newRow("extra, 2^64 - 1") << "--extra" << "18446744073709551615" << bytes;
    QTest::newRow("stray, 100 GB") << "--stray" << "100000000000" << bytes;
    QTest::newRow("extra, one too many") << "--extra" << "65537" << bytes;
    QTest::newRow("bytes, negative") << "--bytes" << "-1" << bytes;
    QTest::newRow("vanish-after, a sign") << "--vanish-after" << "+5" << bytes;
    QTest::newRow("delay, 2^63 - 1") << "--delay" << "9223372036854775807"
                                     << "a whole number of milliseconds from 0 to 3600000";
    QTest::newRow("delay, 2^64 - 1 (not -1 ms)") << "--delay" << "18446744073709551615"
                                                 << "a whole number of milliseconds from 0 to 3600000";
    QTest::newRow("delay, a fraction") << "--delay" << "1.5" << "a whole number of milliseconds from 0 to 3600000";
    const QString seconds = QStringLiteral("a number of seconds from 0 to 86400");
    QTest::newRow("flood-seconds, nan") << "--flood-seconds" << "nan" << seconds;
    QTest::newRow("flood-seconds, inf") << "--flood-seconds" << "inf" << seconds;
    QTest::newRow("flood-seconds, 1e300") << "--flood-seconds" << "1e300" << seconds;
    QTest::newRow("flood-seconds, negative") << "--flood-seconds" << "-1" << seconds;
    QTest::newRow("nack-every, 0") << "--nack-every" << "0" << "a whole number of replies from 1 to 65536";
}

void TestPortLink::hostileOptionValuesAreRefused()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, wanted);
    const SimResult r = runSim({option, value, QStringLiteral("--write-dump"), QStringLiteral("-")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("zelvanor-sim: %1 wants %2, not '%3'. Run 'zelvanor-sim --help' for the options.\n")
                                           .arg(option, wanted, value));
}

void TestPortLink::replayIsASmallRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("a device that never ends") << "/dev/zero" << "cannot read the replay /dev/zero: ";
    QTest::newRow("a pipe without a writer") << "fifo" << "cannot read the replay ";
    QTest::newRow("one byte too large") << "large" << " holds 65537 bytes, more than the 65536 a replay may hold.";
    QTest::newRow("a large scenario file") << "scenario" << " holds 1048577 bytes, more than the 1048576 a scenario file may hold.";
    QTest::newRow("the largest replay") << "largest" << "";
}

void TestPortLink::replayIsASmallRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString option = QStringLiteral("--replay"), file = kind;
    if (!kind.startsWith(QLatin1Char('/')))
        file = dir.filePath(kind);
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    else if (kind == QLatin1String("large"))
        QVERIFY(writeFileOk(file, QByteArray(65537, 'x')));
    else if (kind == QLatin1String("largest"))
        QVERIFY(writeFileOk(file, QByteArray(65536, 'x')));
    else if (kind == QLatin1String("scenario")) {
        option = QStringLiteral("--scenario");
        QVERIFY(writeFileOk(file, QByteArray(1048577, '#')));
    }

    QElapsedTimer timer;
    timer.start();
    const SimResult r = runSim({option, file, QStringLiteral("--write-dump"), QStringLiteral("-")});
    QVERIFY2(timer.elapsed() < 15000, "the simulator waited on the file");
    if (complaint.isEmpty()) {
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 65536);
        return;
    }
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(complaint), r.err.constData());
}

// A lock file beside the link, written by whoever may write the folder,
// reaches the terminal with its control characters escaped.
void TestPortLink::plantedLockTextIsEscaped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral(".COM1.lock"));
    QVERIFY(writeFileOk(lock, "\x1b]0;owned\x07\x1b[31m12\n34\x1b[0m"));
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);

    const SimResult r = runSim({QStringLiteral("--link"), dir.filePath(QStringLiteral("COM1"))});
    ::close(fd);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(!r.err.contains('\x1b') && !r.err.contains('\x07'), r.err.constData());
    QVERIFY2(r.err.contains("(process \\x1B]0;owned\\x07\\x1B[31m12\\x0A34\\x1B[0m)"), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestPortLink)
#include "tst_portlink.moc"
