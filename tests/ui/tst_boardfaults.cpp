// SPDX-License-Identifier: MIT
// A board that misbehaves on the line, end to end: the real window against
// the simulated board when the board is unplugged in the middle of a reply,
// when it floods the line, when another program holds its port, and when
// it resets on every open of its port as an Uno or Nano does.
#include "analysis/decoder.h"
#include "app/showncapture.h"
#include "app/reports.h"
#include "app/unit1.h"
#include "fakeport.h"
#include "testfiles.h"
#include "link/serialport.h"
#include "app/unit2.h"
#include "testfiles.h"
#include "toolrig.h"
#include "unprivileged.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using zel::Acquisition;
using zel::test::writeFileOk;

namespace {

QString portText(int n)
{
    return QString::fromUtf8("Niewłaściwa nazwa portu COM%1 lub jest on aktywny ").arg(n);
}

// CPU time this process has used, user and system, in seconds.
double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Memory {
    qint64 rssKb = -1; // VmRSS: resident now
    qint64 hwmKb = -1; // VmHWM: the peak so far
};

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 2 && f[0] == "VmRSS:")
            m.rssKb = f[1].toLongLong();
        else if (f.size() >= 2 && f[0] == "VmHWM:")
            m.hwmKb = f[1].toLongLong();
    }
    return m;
}

// AddressSanitizer keeps freed memory aside for a while: resident memory
// grows under it whatever the program does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryIsOurs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoryIsOurs = false;
#else
constexpr bool memoryIsOurs = true;
#endif
#else
constexpr bool memoryIsOurs = true;
#endif

// Every byte of a flood is one more than the one before it.
bool isUnbrokenFlood(const QByteArray &bytes)
{
    for (qsizetype i = 1; i < bytes.size(); ++i)
        if (uint8_t(bytes[i]) != uint8_t(bytes[i - 1] + 1))
            return false;
    return true;
}

zel::DecodedDump decodeOf(const Acquisition &acq)
{
    return zel::decodeDump(std::span<const uint8_t, zel::dump::Size>(acq.CaptureBuffer.data(), zel::dump::Size));
}

void chooseInSettings(const ToolRig &rig, int item)
{
    rig.click("Ustawienia");
    QVERIFY(rig.form->FormUstaw->isVisible());
    rig.form->FormUstaw->findChild<QComboBox *>(QStringLiteral("CBCom"))->setCurrentIndex(item);
    rig.form->FormUstaw->findChild<QAbstractButton *>(QStringLiteral("BBOK"))->click();
    QVERIFY(rig.form->FormUstaw->isHidden());
}

} // namespace

class tst_BoardFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unpluggedMidReply_data();
    void unpluggedMidReply();
    void boardReplacedWhileIdle();
    void floodDuringAndBetweenAcquisitions();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void boardStartedAfterTheTool_data();
    void boardStartedAfterTheTool();
    void boardResetByTheOpen_data();
    void boardResetByTheOpen();
};

void tst_BoardFaults::unpluggedMidReply_data()
{
    QTest::addColumn<QString>("back"); // how the tool meets the board again
    QTest::newRow("next Get I2C") << "get";
    QTest::newRow("Start") << "start";
    QTest::newRow("OK with the same port") << "same port";
    QTest::newRow("another port, then this one") << "other port";
    QTest::newRow("a new start") << "new start";
}

void tst_BoardFaults::unpluggedMidReply()
{
    QFETCH(QString, back);

    ToolRig rig;
    FakePort com2(rig.dir.path(), 2);
    // The reply begins 400 ms after the command, while the tool still waits
    // to collect, and the board goes away 500 bytes into it, after the first
    // polls have taken a part.
    QVERIFY2(rig.start({"--delay", "400", "--vanish-after", "500"}), qPrintable(rig.board.errorString()));
    // The capture on show before: one reopened from a file.
    const QString earlier = rig.dir.filePath(QStringLiteral("earlier.bin"));
    const QByteArray earlierBytes = exampleDump().left(20);
    zel::test::writeFile(earlier, earlierBytes);
    QVERIFY(rig.form->findChild<zel::ShownCapture *>()->reopen(earlier));
    const QStringList shown = rig.events();
    const QString verdict = rig.text("Label2");
    QSignalSpy ended(&rig.acq(), &Acquisition::captureEnded);
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QTRY_VERIFY(rig.board.vanished());
    QVERIFY(!rig.form->Link.isOpen());

    // What arrived before the board went is no capture: the one before
    // stays on show (and is what the diskette would save), and the message
    // says what happened.
    QCOMPARE(ended.count(), 0);
    QCOMPARE(rig.captured(), earlierBytes);
    QCOMPARE(rig.events(), shown);
    QCOMPARE(rig.text("Label2"), verdict);
    QCOMPARE(rig.driver.boxes.size(), 1);
    QCOMPARE(rig.driver.boxes[0].text, zel::portLostText(QStringLiteral("COM1")));
    const int count = int(rig.acq().CaptureCount);

    // An idle second costs next to no processor time: nothing spins on the
    // port that went away.
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1000);
    const double idleCpu = cpuSeconds() - cpu;
    const double idleWall = double(wall.elapsed()) / 1000;
    qInfo("unplugged: %.3f s of CPU in an idle %.3f s", idleCpu, idleWall);
    QVERIFY2(idleCpu < 0.5 * idleWall, qPrintable(QString::number(idleCpu)));

    // While the board is away each command tries the port once, says so
    // once, and goes no further: the last capture stays on show.
    rig.clickStart();
    QCOMPARE(rig.driver.boxes.size(), 2);
    rig.getI2C();
    QCOMPARE(rig.driver.boxes.size(), 3);
    for (const ModalDriver::Box &box : rig.driver.boxes.mid(1)) {
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.text, portText(1));
    }
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Done);
    QCOMPARE(int(rig.acq().CaptureCount), count);
    QCOMPARE(rig.text("Label2"), verdict);

    // The board is plugged in again, on the same port.
    QVERIFY2(rig.board.start(rig.dir.filePath(QStringLiteral("ports/COM1")),
                             {"--replay", rig.dir.filePath(QStringLiteral("reply.bin"))}),
             qPrintable(rig.board.errorString()));
    QList<uint8_t> expected{zel::CmdGetI2C};
    if (back == QLatin1String("start")) {
        rig.clickStart();
        expected.prepend(zel::CmdStart);
    } else if (back == QLatin1String("same port")) {
        chooseInSettings(rig, 0);
        QVERIFY(rig.form->Link.isOpen());
    } else if (back == QLatin1String("other port")) {
        chooseInSettings(rig, 1);
        QCOMPARE(rig.form->Link.PortName(), QStringLiteral("COM2"));
        QVERIFY(rig.form->Link.isOpen());
        chooseInSettings(rig, 0);
    } else if (back == QLatin1String("new start")) {
        rig.form.reset();
        rig.form = std::make_unique<TForm1>(rig.dir.filePath(QStringLiteral("zelvanor")));
        rig.form->show();
    }
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.form->Link.PortName(), QStringLiteral("COM1"));
    QCOMPARE(rig.captured(), exampleDump());
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
    QCOMPARE(rig.board.commandsReceived(), expected);
    QCOMPARE(rig.driver.boxes.size(), 3);
}

// The board is swapped while the tool sits idle, so no poll has met the
// hang-up yet: the next "Get I2C" still finds the new board and shows its
// whole reply.
void tst_BoardFaults::boardReplacedWhileIdle()
{
    ToolRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));

    rig.board.stop();
    QVERIFY2(rig.board.start(rig.dir.filePath(QStringLiteral("ports/COM1")),
                             {"--replay", rig.dir.filePath(QStringLiteral("reply.bin"))}),
             qPrintable(rig.board.errorString()));
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.captured(), exampleDump());
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
    QCOMPARE(rig.board.commandsReceived(), QList<uint8_t>{zel::CmdGetI2C});
    QVERIFY(rig.driver.boxes.isEmpty());
}

void tst_BoardFaults::floodDuringAndBetweenAcquisitions()
{
    constexpr int FloodMs = 10000;
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    ToolRig rig;
    QVERIFY2(rig.start({"--flood-seconds", QString::number(FloodMs / 1000)}), qPrintable(rig.board.errorString()));
    const Memory atStart = memory();

    // The largest count any poll left behind.
    uint32_t highest = 0;
    connect(&rig.acq().Timer1, &QTimer::timeout, this,
            [&] { highest = std::max(highest, rig.acq().CaptureCount); });

    // A user clicking "Start" every 100 ms all through the flood; each
    // click must reach its handler, and through it the board.
    auto *startButton = rig.form->findChild<QPushButton *>(QStringLiteral("Button2"));
    int clicks = 0;
    int handled = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceClick;
    connect(startButton, &QPushButton::clicked, this, [&] { ++handled; });
    QTimer clicker;
    clicker.setInterval(100);
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (sinceClick.isValid())
            longestGap = std::max(longestGap, sinceClick.elapsed());
        sinceClick.restart();
        ++clicks;
        QTest::mouseClick(startButton, Qt::LeftButton);
    });
    clicker.start();

    // Long pauses let the flood pile up in the port's queue beyond what the
    // capture buffer holds; short ones follow them.
    int acquisitions = 0;
    int floodCaptures = 0;
    Memory afterFirst;
    for (int k = 0; sinceFlood.elapsed() < FloodMs; ++k) {
        QTest::qWait(k % 2 == 0 ? 2500 : 200);
        rig.getI2C();
        QVERIFY(rig.waitForEnd());
        ++acquisitions;
        if (acquisitions == 1)
            afterFirst = memory();
        QVERIFY2(rig.acq().CaptureCount <= zel::CaptureSize, qPrintable(QString::number(rig.acq().CaptureCount)));
        if (sinceFlood.elapsed() < FloodMs - 200) {
            ++floodCaptures;
            QVERIFY(rig.acq().CaptureCount > 0);
            QVERIFY2(isUnbrokenFlood(rig.captured()), "a byte of the flood was lost or repeated within the capture");
            QCOMPARE(rig.events(), decodeOf(rig.acq()).events);
        }
    }
    clicker.stop();
    const Memory atEnd = memory();

    qInfo("flood: %d acquisitions (%d wholly in the flood), highest CaptureCount %u", acquisitions, floodCaptures,
          highest);
    qInfo("flood: %d clicks on Start, %d handled, longest gap between clicks %lld ms", clicks, handled, longestGap);
    qInfo("flood: VmRSS %lld kB at the start, %lld kB after the first acquisition, %lld kB at the end",
          atStart.rssKb, afterFirst.rssKb, atEnd.rssKb);
    qInfo("flood: VmHWM %lld kB at the start, %lld kB after the first acquisition, %lld kB at the end",
          atStart.hwmKb, afterFirst.hwmKb, atEnd.hwmKb);

    QVERIFY(floodCaptures >= 2);
    QVERIFY2(highest <= zel::CaptureSize, qPrintable(QString::number(highest)));
    // After a long pause the queue holds more than the buffer: the buffer is
    // filled to its end and no further.
    QCOMPARE(highest, uint32_t(zel::CaptureSize));
    QVERIFY(clicks >= 20);
    QCOMPARE(handled, clicks);
    QVERIFY(rig.board.waitForCommands(clicks + acquisitions));
    QCOMPARE(int(std::count(rig.board.commandsReceived().cbegin(), rig.board.commandsReceived().cend(),
                            zel::CmdStart)),
             clicks);
    if (memoryIsOurs)
        QVERIFY2(atEnd.rssKb - afterFirst.rssKb < 8 * 1024, qPrintable(QString::number(atEnd.rssKb - afterFirst.rssKb)));
    QVERIFY(rig.driver.boxes.isEmpty());

    // The flood is over; once the stale bytes are flushed the board's reply
    // is captured whole again.
    bool whole = false;
    for (int k = 0; k < 4 && !whole; ++k) {
        rig.getI2C();
        QVERIFY(rig.waitForEnd());
        whole = rig.captured() == exampleDump();
    }
    QVERIFY(whole);
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
}

void tst_BoardFaults::portHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("holder");
    // Another copy of the tool's own serial layer, in this process.
    QTest::newRow("our serial layer") << "layer";
    // Another process holding the terminal's lock (flock(1)).
    QTest::newRow("another process's lock") << "flock";
    // A terminal made exclusive by its holder, which binds every user but root.
    QTest::newRow("exclusive terminal, as nobody") << "exclusive";
}

void tst_BoardFaults::portHeldByAnotherProgram()
{
    QFETCH(QString, holder);
    if (holder == QLatin1String("exclusive"))
        ZEL_RUN_UNPRIVILEGED();

    QTemporaryDir dir;
    {
        QFile config(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("1\r\n");
    }
    zel::SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1"))), qPrintable(board.errorString()));

    zel::SerialPort layer;
    QProcess other;
    int exclusive = -1;
    // flock(1) runs its command as a child that outlives a killed flock:
    // both go with their process group.
    other.setChildProcessModifier([] { ::setpgid(0, 0); });
    const auto release = qScopeGuard([&] {
        if (exclusive >= 0)
            ::close(exclusive);
        if (other.processId() > 0)
            ::kill(-pid_t(other.processId()), SIGKILL);
        other.waitForFinished();
    });
    if (holder == QLatin1String("layer")) {
        QVERIFY(layer.open(board.linkPath()));
    } else if (holder == QLatin1String("flock")) {
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            QSKIP("flock(1) is not installed");
        other.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QStringLiteral("--nonblock"),
                                              board.terminalPath(), QStringLiteral("-c"),
                                              QStringLiteral("echo held; exec sleep 120")});
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("held\n"));
    } else {
        exclusive = ::open(QFile::encodeName(board.terminalPath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(exclusive >= 0);
        QVERIFY(::ioctl(exclusive, TIOCEXCL) == 0);
    }

    ModalDriver driver;
    TForm1 form(dir.filePath(QStringLiteral("zelvanor")));
    form.show();
    QCOMPARE(driver.boxes.size(), 1);
    const ModalDriver::Box &box = driver.boxes.constFirst();
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QCOMPARE(box.text, portText(1));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(!box.mainWindowShown);
    QVERIFY(!form.Link.isOpen());

    // The tool goes on without a port: each command tries it again, says
    // once more that it is held, and nothing reaches the board.
    form.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    QCOMPARE(driver.boxes.size(), 2);
    form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QCOMPARE(driver.boxes.size(), 3);
    for (const ModalDriver::Box &b : driver.boxes)
        QCOMPARE(b.text, portText(1));
    QCOMPARE(form.Acquisition.phase(), Acquisition::Phase::Idle);
    QTest::qWait(300);
    QVERIFY(board.commandsReceived().isEmpty());
    QVERIFY(!form.Link.isOpen());
}

void tst_BoardFaults::boardStartedAfterTheTool_data()
{
    QTest::addColumn<QString>("back"); // how the tool meets the board
    QTest::newRow("Get I2C") << "get";
    QTest::newRow("OK with the same port") << "same port";
}

// A board started (or plugged in) after the tool: the first command after
// it came finds it, without a restart.
void tst_BoardFaults::boardStartedAfterTheTool()
{
    QFETCH(QString, back);

    ToolRig rig;
    const QString replay = rig.dir.filePath(QStringLiteral("reply.bin"));
    QVERIFY(writeFileOk(replay, exampleDump()));
    QVERIFY(writeFileOk(rig.dir.filePath(QStringLiteral("Config.ini")), "1\r\n"));
    // The ports folder, where the board will publish COM1, keeps the tool
    // from taking /dev/ttyS0 for it meanwhile.
    QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("ports")));
    rig.form = std::make_unique<TForm1>(rig.dir.filePath(QStringLiteral("zelvanor")));
    rig.form->show();
    QCOMPARE(rig.driver.boxes.size(), 1);
    QVERIFY(!rig.form->Link.isOpen());

    // Still no board: the command says so again and goes nowhere.
    rig.getI2C();
    QCOMPARE(rig.driver.boxes.size(), 2);
    for (const ModalDriver::Box &box : rig.driver.boxes)
        QCOMPARE(box.text, portText(1));
    QCOMPARE(rig.acq().phase(), Acquisition::Phase::Idle);

    QVERIFY2(rig.board.start(rig.dir.filePath(QStringLiteral("ports/COM1")), {"--replay", replay}),
             qPrintable(rig.board.errorString()));
    if (back == QLatin1String("same port")) {
        chooseInSettings(rig, 0);
        QVERIFY(rig.form->Link.isOpen());
    }
    rig.getI2C();
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.captured(), exampleDump());
    QCOMPARE(rig.events(), decodeOf(rig.acq()).events);
    QCOMPARE(rig.events().value(1), QStringLiteral("I2C &HA0 Ack"));
    QCOMPARE(rig.text("Label2"), QStringLiteral("CRC Ok"));
    QCOMPARE(rig.board.commandsReceived(), QList<uint8_t>{zel::CmdGetI2C});
    QCOMPARE(rig.driver.boxes.size(), 2);
}

void tst_BoardFaults::boardResetByTheOpen_data()
{
    QTest::addColumn<QString>("open");   // how the window opens the port
    QTest::addColumn<int>("waitMs");     // from then to the first click
    QTest::addColumn<bool>("firstKept");

    QTest::newRow("start-up, a click at once") << "start-up" << 0 << false;
    QTest::newRow("start-up, a click after the bootloader") << "start-up" << 700 << true;
    QTest::newRow("plugged in later, OK, a wait") << "same port" << 700 << true;
    QTest::newRow("plugged in later, the click opens") << "get" << 0 << false;
}

// An Uno or Nano resets when its port opens and ignores the next 500 ms
// here: the click that comes too soon is lost, and every later one works,
// since the window keeps the port open.
void tst_BoardFaults::boardResetByTheOpen()
{
    QFETCH(QString, open);
    QFETCH(int, waitMs);
    QFETCH(bool, firstKept);

    ToolRig rig;
    const QStringList deaf{QStringLiteral("--deaf-after-open"), QStringLiteral("500")};
    if (open == QLatin1String("start-up")) {
        QVERIFY(rig.start(deaf));
    } else {
        const QString replay = rig.dir.filePath(QStringLiteral("reply.bin"));
        QVERIFY(writeFileOk(replay, exampleDump()));
        QVERIFY(writeFileOk(rig.dir.filePath(QStringLiteral("Config.ini")), "1\r\n"));
        QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("ports")));
        rig.form = std::make_unique<TForm1>(rig.dir.filePath(QStringLiteral("zelvanor")));
        rig.form->show();
        QCOMPARE(rig.driver.boxes.size(), 1);
        QVERIFY2(rig.board.start(rig.dir.filePath(QStringLiteral("ports/COM1")), QStringList{"--replay", replay} + deaf),
                 qPrintable(rig.board.errorString()));
        if (open == QLatin1String("same port"))
            chooseInSettings(rig, 0);
    }
    QTest::qWait(waitMs);
    for (const bool kept : {firstKept, true}) {
        rig.getI2C();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.text("Label2"), kept ? QStringLiteral("CRC Ok") : QStringLiteral("CRC Error"));
        QCOMPARE(rig.captured(), kept ? exampleDump() : QByteArray());
    }
    QCOMPARE(rig.board.commandsReceived(), (QList<uint8_t>{zel::CmdGetI2C, zel::CmdGetI2C}));
}

QTEST_MAIN(tst_BoardFaults)
#include "tst_boardfaults.moc"
