// SPDX-License-Identifier: MIT
// The tool as a process, run by a user who is not root: it holds its port
// for itself while it runs and, however it ends, leaves the port to the next
// program. (Root would pass through a flag left on the terminal.)

#include "link/acquisition.h"
#include "link/portlink.h"
#include "simboard.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace zel;
using zel::test::writeFileOk;

namespace {

// Whether some program holds the terminal: its lock is taken, or the
// terminal refuses this user outright.
bool held(const QString &terminal)
{
    const int fd = ::open(QFile::encodeName(terminal).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The tool finds Config.ini and ports/ beside its executable, so it runs
// from a copy in a folder of its own.
bool placeTool(const QString &directory, const QByteArray &config)
{
    const QString tool = directory + QStringLiteral("/zelvanor");
    return QFile::copy(QStringLiteral(ZELVANOR_TOOL), tool)
           && QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && writeFileOk(directory + QStringLiteral("/Config.ini"), config);
}

void startTool(QProcess &process, const QString &directory, bool underNohup = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // A shell that starts a job in the background makes it ignore SIGINT;
    // the tool must meet each signal as a user's session would send it.
    process.setChildProcessModifier([underNohup] {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, underNohup ? SIG_IGN : SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
    });
    process.start(directory + QStringLiteral("/zelvanor"));
}

} // namespace

class tst_Exclusive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endedToolLeavesThePortUsable_data();
    void endedToolLeavesThePortUsable();
    void signalDuringTheStartUpMessageEndsTheTool();
    void hangUpStaysIgnoredUnderNohup();
};

void tst_Exclusive::endedToolLeavesThePortUsable_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("closesAsItsWindow"); // ends with status 0, as closing the window does

    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true;
    // Nothing runs at all: only what the kernel undoes can free the port.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void tst_Exclusive::endedToolLeavesThePortUsable()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, closesAsItsWindow);
    ZEL_RUN_UNPRIVILEGED();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(placeTool(dir.path(), "1\r\n"));
    SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1")), {QStringLiteral("--silent")}),
             qPrintable(board.errorString()));
    QVERIFY(!held(board.terminalPath()));

    QProcess process;
    startTool(process, dir.path());
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(held(board.terminalPath()), 20000);
    // Past start-up, with the window up and its event loop running.
    QTest::qWait(300);

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(20000));
    if (closesAsItsWindow) {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }

    // The next tool opens the same port as the same user, without the
    // port message, and reaches the board.
    PortLink next(dir.path());
    QVERIFY(next.OpenPort(1));
    next.SendCommand(CmdStart);
    QVERIFY(board.waitForCommands(1));
    QCOMPARE(board.commandsReceived(), QList<uint8_t>{CmdStart});
}

// The port message at start-up waits for its OK before the window exists;
// a signal then ends the tool too, instead of the box going and the window
// coming up.
void tst_Exclusive::signalDuringTheStartUpMessageEndsTheTool()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(placeTool(dir.path(), "5\r\n"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ports"))); // and no ports/COM5

    QProcess process;
    startTool(process, dir.path());
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    QVERIFY(!process.waitForFinished(3000)); // the box waits
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// Started with nohup, the tool outlives the terminal it was started from.
void tst_Exclusive::hangUpStaysIgnoredUnderNohup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(placeTool(dir.path(), "1\r\n"));
    SimBoard board;
    QVERIFY2(board.start(dir.filePath(QStringLiteral("ports/COM1")), {QStringLiteral("--silent")}),
             qPrintable(board.errorString()));

    QProcess process;
    startTool(process, dir.path(), true);
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(held(board.terminalPath()), 20000);
    QCOMPARE(::kill(pid_t(process.processId()), SIGHUP), 0);
    QVERIFY(!process.waitForFinished(1500));
    QVERIFY(held(board.terminalPath()));

    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Exclusive)
#include "tst_exclusive.moc"
