// SPDX-License-Identifier: MIT
// scripts/flash-board.sh without a board: its help, its answers to wrong
// arguments and ports, and the avrdude command it runs, seen through
// --dry-run and through a stand-in avrdude that records how it was called.

#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Script = QStringLiteral(ZELVANOR_SOURCE_DIR "/scripts/flash-board.sh");

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// A terminal that stands for the board's port while the test holds it.
class Terminal {
public:
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~Terminal()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;
    QString path() const { return m_path; }

private:
    int m_master = -1;
    QString m_path;
};

} // namespace

class tst_FlashBoard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void help();
    void wrongArguments_data();
    void wrongArguments();
    void dryRun_data();
    void dryRun();
    void flashes_data();
    void flashes();
    void permissionDenied_data();
    void permissionDenied();

private:
    // BUILD_DIR is the test's folder; bin/ (with the stand-in avrdude, when
    // made) comes first in PATH.
    Run run(const QStringList &args, const QStringList &prefix = {}) const;
    void fakeAvrdude(int status) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FlashBoard::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    // Open to nobody too, for the permission rows.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

Run tst_FlashBoard::run(const QStringList &args, const QStringList &prefix) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), m_dir->path());
    env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir->path());
    p.setStandardInputFile(QProcess::nullDevice());
    if (prefix.isEmpty())
        p.start(Script, args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{Script} + args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not end within 30 s";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Records its folder and arguments in avrdude.log beside BUILD_DIR's hex.
void tst_FlashBoard::fakeAvrdude(int status) const
{
    const QString path = m_dir->filePath(QStringLiteral("bin/avrdude"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '%1'\necho 'avrdude: stand-in' >&2\nexit %2\n")
                .arg(m_dir->filePath(QStringLiteral("avrdude.log")))
                .arg(status)
                .toUtf8());
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
}

void tst_FlashBoard::help()
{
    for (const char *option : {"--help", "-h"}) {
        const Run r = run({QLatin1String(option)});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        QVERIFY2(r.out.startsWith("Usage: flash-board.sh [--dry-run] PORT [uno|nano|nano-old]\n"), r.out.constData());
        QVERIFY(r.out.contains(QFile::encodeName(m_dir->filePath(QStringLiteral("zelvanor-board.hex")))));
        QVERIFY(r.out.contains("dialout"));
    }
}

void tst_FlashBoard::wrongArguments_data()
{
    QTest::addColumn<QStringList>("args"); // %T: a terminal
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString more = QStringLiteral(" Run 'flash-board.sh --help' for the options.\n");
    QTest::newRow("no port") << QStringList() << 2 << "name the board's port, for example /dev/ttyACM0." + more;
    QTest::newRow("empty port") << QStringList{""} << 2 << "name the board's port, for example /dev/ttyACM0." + more;
    QTest::newRow("unknown board") << QStringList{"%T", "mega"} << 2 << "no board 'mega': choose uno, nano or nano-old." + more;
    QTest::newRow("one too many") << QStringList{"%T", "nano", "x"} << 2 << "unexpected argument 'x'." + more;
    QTest::newRow("unknown option") << QStringList{"--force", "%T"} << 2 << "unknown option '--force'." + more;
    QTest::newRow("no such port") << QStringList{"/dev/ttyNONE"} << 1
                                  << "no port /dev/ttyNONE: plug the board in and name its port.\n";
    QTest::newRow("a file, not a port") << QStringList{"%D/board.hex"} << 1
                                        << "%D/board.hex is not a serial device: name the board's port, for example "
                                           "/dev/ttyACM0 or /dev/ttyUSB0.\n";
}

void tst_FlashBoard::wrongArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    Terminal terminal;
    QVERIFY(!terminal.path().isEmpty());
    QFile file(m_dir->filePath(QStringLiteral("board.hex")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    fakeAvrdude(0);
    for (QString &a : args)
        a.replace(QStringLiteral("%T"), terminal.path()).replace(QStringLiteral("%D"), m_dir->path());
    message.replace(QStringLiteral("%D"), m_dir->path());
    const Run r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, QByteArray());
    // The missing port's message goes on with the boards plugged in, which
    // depend on the machine.
    QVERIFY2(r.err.startsWith("flash-board.sh: " + message.toUtf8()), r.err.constData());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("avrdude.log"))));
}

void tst_FlashBoard::dryRun_data()
{
    QTest::addColumn<QStringList>("args"); // after the terminal
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("baud");

    QTest::newRow("uno, the default") << QStringList() << true << "115200";
    QTest::newRow("uno") << QStringList{"uno"} << true << "115200";
    QTest::newRow("nano") << QStringList{"nano"} << true << "115200";
    QTest::newRow("nano-old") << QStringList{"nano-old"} << true << "57600";
    QTest::newRow("not built: the build first") << QStringList{"nano-old"} << false << "57600";
}

void tst_FlashBoard::dryRun()
{
    QFETCH(QStringList, args);
    QFETCH(bool, built);
    QFETCH(QString, baud);

    Terminal terminal;
    QVERIFY(!terminal.path().isEmpty());
    if (built) {
        QFile hex(m_dir->filePath(QStringLiteral("zelvanor-board.hex")));
        QVERIFY(hex.open(QIODevice::WriteOnly));
    }
    fakeAvrdude(0);
    const Run r = run(QStringList{QStringLiteral("--dry-run"), terminal.path()} + args);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QString expected;
    if (!built) {
        expected = QStringLiteral("env BUILD_TARGETS=zelvanor-board.hex BUILD_DIR=%1 %2/scripts/build.sh\n")
                       .arg(m_dir->path(), QStringLiteral(ZELVANOR_SOURCE_DIR));
    }
    expected += QStringLiteral("cd %1 && avrdude -p atmega328p -c arduino -P %2 -b %3 -D -U flash:w:zelvanor-board.hex:i\n")
                    .arg(m_dir->path(), terminal.path(), baud);
    QCOMPARE(QString::fromUtf8(r.out), expected);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("avrdude.log"))));
}

void tst_FlashBoard::flashes_data()
{
    QTest::addColumn<int>("avrdudeStatus");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("written") << 0 << 0;
    QTest::newRow("avrdude failed") << 1 << 1;
}

// The real run: avrdude called beside the hex with its name only, so that a
// colon in the folder's name cannot split -U's fields.
void tst_FlashBoard::flashes()
{
    QFETCH(int, avrdudeStatus);
    QFETCH(int, exitCode);

    Terminal terminal;
    QVERIFY(!terminal.path().isEmpty());
    const QString folder = m_dir->filePath(QStringLiteral("a:b"));
    QVERIFY(QDir().mkpath(folder));
    QFile hex(folder + QStringLiteral("/zelvanor-board.hex"));
    QVERIFY(hex.open(QIODevice::WriteOnly));
    fakeAvrdude(avrdudeStatus);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), folder);
    env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(Script, {terminal.path(), QStringLiteral("nano")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray err = p.readAllStandardError(), out = p.readAllStandardOutput();
    QFile log(m_dir->filePath(QStringLiteral("avrdude.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()),
             QStringLiteral("%1\n-p\natmega328p\n-c\narduino\n-P\n%2\n-b\n115200\n-D\n-U\nflash:w:zelvanor-board.hex:i\n")
                 .arg(folder, terminal.path()));
    if (exitCode == 0) {
        QCOMPARE(err, QByteArray("avrdude: stand-in\n"));
        QCOMPARE(out, QByteArray("flash-board.sh: the board on " + QFile::encodeName(terminal.path())
                                 + " now runs the open board's capture firmware.\n"));
    } else {
        QVERIFY2(err.startsWith("avrdude: stand-in\nflash-board.sh: avrdude could not write the board on "), err.constData());
        QVERIFY2(err.contains("nano-old for a Nano with the old bootloader"), err.constData());
        QVERIFY2(err.contains("close Zelvanor's window"), err.constData());
    }
}

void tst_FlashBoard::permissionDenied_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");

    QTest::newRow("group may use it")
        << "dialout" << 0660
        << "you may not read and write %T (root:dialout crw-rw----): sudo usermod -aG dialout nobody, then log out and in again.\n";
    QTest::newRow("owner only") << "root" << 0600
                                << "you may not read and write %T (root:root crw-------): only its owner may; sudo chgrp "
                                   "dialout %T && sudo chmod 660 %T lets the group dialout in until the board is "
                                   "plugged in again.\n";
}

// As nobody, whom no group lets in.
void tst_FlashBoard::permissionDenied()
{
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QString, message);

    if (!zel::test::runningAsRoot())
        QSKIP("needs root to give the terminal to another owner and run the script as nobody");
    const struct group *g = ::getgrnam(qPrintable(group));
    if (!g)
        QSKIP(qPrintable(QStringLiteral("no group %1 here").arg(group)));
    Terminal terminal;
    QVERIFY(!terminal.path().isEmpty());
    const QByteArray path = QFile::encodeName(terminal.path());
    QCOMPARE(::chown(path.constData(), 0, g->gr_gid), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    fakeAvrdude(0);

    const Run r = run({QStringLiteral("--dry-run"), terminal.path()},
                      {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("flash-board.sh: ") + QString(message).replace(QStringLiteral("%T"), terminal.path()));
}

QTEST_GUILESS_MAIN(tst_FlashBoard)
#include "tst_flashboard.moc"
