// SPDX-License-Identifier: MIT
// The files of the tool on Windows: names that Windows gives to devices,
// folders and files with Polish letters, Config.ini beside the .exe. The
// rules for device names are plain logic and are checked everywhere; what
// needs Windows' own file system runs there only.
#include "core/config.h"
#include "core/devicenames.h"
#include "core/filewrite.h"
#include "core/folderwrite.h"
#include "core/conversationfile.h"
#include "core/conversationread.h"

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using zel::IoError;

namespace {

bool onWindows()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

#define ZEL_WINDOWS_ONLY(why)                                                      \
    do {                                                                           \
        if (!onWindows())                                                          \
            QSKIP("Windows only: " why);                                           \
    } while (false)

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

namespace zel {

inline char *toString(const IoError &e)
{
    return QTest::toString(e ? QStringLiteral("%1 (%2)").arg(e.message()).arg(int(e.code)) : QStringLiteral("no error"));
}

} // namespace zel

class tst_WindowsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceNames_data();
    void deviceNames();
    void deviceNamesRefused_data();
    void deviceNamesRefused();
    void polishLetters();
    void systemPaths_data();
    void systemPaths();
    void longPaths_data();
    void longPaths();
    void configFaults_data();
    void configFaults();
    void configBesideExecutable_data();
    void configBesideExecutable();
};

void tst_WindowsFiles::deviceNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("device");

    QTest::newRow("NUL") << QStringLiteral("NUL") << true;
    QTest::newRow("con, lower case") << QStringLiteral("con") << true;
    QTest::newRow("with an extension") << QStringLiteral("com1.txt") << true;
    QTest::newRow("two extensions") << QStringLiteral("Prn.log.bin") << true;
    QTest::newRow("in a folder") << QStringLiteral("C:\\x\\aux.bin") << true;
    QTest::newRow("in a folder, forward slashes") << QStringLiteral("C:/Users/Łukasz/nul") << true;
    QTest::newRow("drive-relative") << QStringLiteral("D:lpt1") << true;
    QTest::newRow("blank before the extension") << QStringLiteral("aux .bin") << true;
    QTest::newRow("trailing blanks") << QStringLiteral("NUL  ") << true;
    QTest::newRow("with a stream name") << QStringLiteral("CON:") << true;
    QTest::newRow("COM9") << QStringLiteral("COM9") << true;
    QTest::newRow("LPT9") << QStringLiteral("lpt9.dat") << true;
    QTest::newRow("COM superscript one") << QStringLiteral("COM\u00b9") << true;
    QTest::newRow("LPT superscript three") << QStringLiteral("lpt\u00b3.txt") << true;
    QTest::newRow("CONIN$") << QStringLiteral("CONIN$") << true;
    QTest::newRow("CONOUT$") << QStringLiteral("conout$") << true;
    QTest::newRow("device path") << QStringLiteral("\\\\.\\COM3") << true;
    QTest::newRow("device path to a pipe") << QStringLiteral("\\\\.\\pipe\\x") << true;
    QTest::newRow("prefixed path") << QStringLiteral("\\\\?\\C:\\x\\zrzut.bin") << true;
    QTest::newRow("device path, forward slashes") << QStringLiteral("//./COM1") << true;

    QTest::newRow("plain file") << QStringLiteral("zrzut ę.bin") << false;
    QTest::newRow("COM0 is a file") << QStringLiteral("COM0") << false;
    QTest::newRow("COM10 is a file") << QStringLiteral("COM10.txt") << false;
    QTest::newRow("COM alone") << QStringLiteral("com.txt") << false;
    QTest::newRow("a longer word") << QStringLiteral("CONFIG.ini") << false;
    QTest::newRow("Config.ini") << QStringLiteral("C:\\Zelvanor\\Config.ini") << false;
    QTest::newRow("prefix of a name") << QStringLiteral("nullable.bin") << false;
    QTest::newRow("device name as a folder") << QStringLiteral("C:\\con\\zrzut.bin") << false;
    QTest::newRow("a name after a dot") << QStringLiteral("x.nul") << false;
    QTest::newRow("network share") << QStringLiteral("\\\\server\\share\\zrzut.bin") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("drive alone") << QStringLiteral("C:") << false;
}

void tst_WindowsFiles::deviceNames()
{
    QFETCH(QString, path);
    QFETCH(bool, device);
    QCOMPARE(zel::isWindowsDeviceName(path), device);
}

void tst_WindowsFiles::deviceNamesRefused_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("NUL") << QStringLiteral("NUL");
    QTest::newRow("com1.txt") << QStringLiteral("com1.txt");
    QTest::newRow("CON") << QStringLiteral("CON");
    QTest::newRow("CONOUT$") << QStringLiteral("CONOUT$");
    QTest::newRow("aux.bin in a folder") << QStringLiteral("C:\\x\\aux.bin");
    QTest::newRow("lpt1 in this folder") << QStringLiteral("<dir>/lpt1.bin");
    QTest::newRow("device path") << QStringLiteral("\\\\.\\NUL");
}

// A save under a device's name would write to the device (a console, the
// board's own port): refused before anything is written, anywhere; and
// reading the name never waits on the device.
void tst_WindowsFiles::deviceNamesRefused()
{
    ZEL_WINDOWS_ONLY("other systems give these names no meaning");
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    name.replace(QStringLiteral("<dir>"), dir.path());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });

    zel::SaveRefusal refusal = zel::SaveRefusal::None;
    QCOMPARE(zel::checkSaveTarget(name, &refusal), IoError{IoError::FileAccessDenied});
    QCOMPARE(refusal, zel::SaveRefusal::NotAFile);
    const uint8_t capture[] = {0x55, 0x17, 0x0d, 0x0a};
    QCOMPARE(zel::saveConversation(name, capture), IoError{IoError::FileAccessDenied});
    QCOMPARE(zel::writeConfigFile(name, 3), IoError{IoError::FileAccessDenied});
    QCOMPARE(entriesOf(dir.path()), QStringList());

    QByteArray bytes;
    QCOMPARE(zel::readConversation(name, 2048, bytes), IoError{IoError::FileAccessDenied});
    uint8_t port = 42;
    QCOMPARE(zel::readConfigFile(name, port), IoError{IoError::FileAccessDenied});
    QCOMPARE(int(port), 42);
}

// Every path goes to the system as wide characters: a user's folder with
// Polish letters holds the saves, their history and Config.ini alike.
void tst_WindowsFiles::polishLetters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Łukasz"));
    QCOMPARE(zel::makeFolder(folder), IoError{});
    const QString measurements = folder + QStringLiteral("/Pomiary żółć");
    QCOMPARE(zel::makeFolder(measurements), IoError{});
    QCOMPARE(zel::makeFolder(measurements), IoError{});

    const QString capture = measurements + QStringLiteral("/zrzut ę.bin");
    const uint8_t first[] = {0x00, 0x1a, 0x0d, 0x0a, 0xff};
    QCOMPARE(zel::saveConversation(QDir::toNativeSeparators(capture), first), IoError{});
    const uint8_t second[] = {0x0a, 0x0d};
    QCOMPARE(zel::saveConversation(capture, second), IoError{});
    QCOMPARE(contentOf(capture), QByteArray("\x0a\x0d"));
    QByteArray bytes;
    qint64 size = 0;
    QCOMPARE(zel::readConversation(QDir::toNativeSeparators(capture), 2048, bytes, &size), IoError{});
    QCOMPARE(bytes, QByteArray("\x0a\x0d"));
    QCOMPARE(size, 2);
    // Only the file itself: no temporary left beside it.
    QCOMPARE(entriesOf(measurements), QStringList{QStringLiteral("zrzut ę.bin")});

    const QString config = folder + QStringLiteral("/Config.ini");
    QCOMPARE(zel::writeConfigFile(config, 12), IoError{});
    QCOMPARE(contentOf(config), QByteArray("12\r\n"));
    uint8_t port = 0;
    QCOMPARE(zel::readConfigFile(config, port), IoError{});
    QCOMPARE(int(port), 12);

    QCOMPARE(zel::readConversation(measurements + QStringLiteral("/brak ś.bin"), 2048, bytes),
             IoError{IoError::FileNotFound});
    QCOMPARE(zel::saveConversation(folder + QStringLiteral("/brak ś/zrzut.bin"), second),
             IoError{IoError::InvalidFilename});
}

void tst_WindowsFiles::systemPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString folder = QStringLiteral("Pomiary żółć ").repeated(20); // 260 characters
    const QString plain = QStringLiteral("C:\\Users\\Łukasz\\zrzut ę.bin");
    QTest::newRow("short: backslashes only") << QStringLiteral("C:/Users/Łukasz/zrzut ę.bin") << plain;
    QTest::newRow("247 characters") << QStringLiteral("C:\\") + QString(244, u'x')
                                    << QStringLiteral("C:\\") + QString(244, u'x');
    QTest::newRow("248 characters") << QStringLiteral("C:\\") + QString(245, u'x')
                                    << QStringLiteral("\\\\?\\C:\\") + QString(245, u'x');
    QTest::newRow("long, forward slashes") << QStringLiteral("C:/Users/") + folder + QStringLiteral("/a.bin")
                                           << QStringLiteral("\\\\?\\C:\\Users\\") + folder + QStringLiteral("\\a.bin");
    QTest::newRow("long, dots resolved")
        << QStringLiteral("C:\\Users\\.\\x\\..\\") + folder + QStringLiteral("\\a.bin")
        << QStringLiteral("\\\\?\\C:\\Users\\") + folder + QStringLiteral("\\a.bin");
    QTest::newRow("long network path") << QStringLiteral("\\\\serwer\\dział\\") + folder + QStringLiteral("\\a.bin")
                                       << QStringLiteral("\\\\?\\UNC\\serwer\\dział\\") + folder + QStringLiteral("\\a.bin");
}

// What the Windows build hands the system for a path; plain logic.
void tst_WindowsFiles::systemPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(zel::windowsSystemPath(path), expected);
}

void tst_WindowsFiles::longPaths_data()
{
    QTest::addColumn<int>("length"); // of the saved file's full path, at least

    // The old limit is 260 characters (MAX_PATH), for a new folder 248; the
    // temporary file beside a save adds 21 characters to its name.
    QTest::newRow("245: its temporary's past 260") << 245;
    QTest::newRow("259") << 259;
    QTest::newRow("300") << 300;
    QTest::newRow("700") << 700;
}

// A path past Windows' old 260 characters: folders made, a conversation
// saved, replaced and read, Config.ini and a history batch written there,
// with Polish letters on the way.
void tst_WindowsFiles::longPaths()
{
    ZEL_WINDOWS_ONLY("the 260-character limit is Windows'");
    QFETCH(int, length);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString leaf = QStringLiteral("/zrzut ę.bin");
    QString folder = dir.path();
    while (folder.size() + leaf.size() < length) {
        const qsizetype room = length - leaf.size() - folder.size() - 1;
        QString name = QStringLiteral("Pomiary żółć ").repeated(8).left(std::clamp<qsizetype>(room, 1, 100));
        while (name.endsWith(u' ') || name.endsWith(u'.'))
            name[name.size() - 1] = u'x';
        folder += u'/' + name;
        QCOMPARE(zel::makeFolder(folder), IoError{});
    }
    QCOMPARE(zel::makeFolder(folder), IoError{});
    const QString capture = folder + leaf;
    QVERIFY(capture.size() >= length);

    const uint8_t first[] = {0x00, 0x1a, 0x0d, 0x0a, 0xff};
    QCOMPARE(zel::saveConversation(QDir::toNativeSeparators(capture), first), IoError{});
    const uint8_t second[] = {0x0a, 0x0d};
    QCOMPARE(zel::saveConversation(capture, second), IoError{});
    QByteArray bytes;
    qint64 size = 0;
    QCOMPARE(zel::readConversation(QDir::toNativeSeparators(capture), 2048, bytes, &size), IoError{});
    QCOMPARE(bytes, QByteArray("\x0a\x0d"));
    QCOMPARE(size, 2);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("zrzut ę.bin")});

    const QString config = folder + QStringLiteral("/Config.ini");
    QCOMPARE(zel::writeConfigFile(config, 12), IoError{});
    uint8_t port = 0;
    QCOMPARE(zel::readConfigFile(config, port), IoError{});
    QCOMPARE(int(port), 12);

    zel::FolderWriter history;
    QCOMPARE(history.open(folder + QStringLiteral("/historia"), true), IoError{});
    QCOMPARE(history.stage("capture-001.bin", QByteArrayView("\x01\x02")), IoError{});
    QCOMPARE(history.commit(), IoError{});
    QCOMPARE(history.entry("capture-001.bin"), zel::FolderWriter::Entry::File);
    QCOMPARE(history.names(), QList<QByteArray>{"capture-001.bin"});
}

void tst_WindowsFiles::configFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("windowsOnly");
    QTest::addColumn<int>("readCode");
    QTest::addColumn<int>("saveCode");

    QTest::newRow("missing") << "missing" << false << int(IoError::FileNotFound) << int(IoError::None);
    QTest::newRow("folder missing") << "no folder" << false << int(IoError::InvalidFilename)
                                    << int(IoError::InvalidFilename);
    // Elsewhere these need an unprivileged user, and tst_config has them.
    QTest::newRow("read-only") << "read-only" << true << int(IoError::None) << int(IoError::FileAccessDenied);
    QTest::newRow("a folder") << "folder" << true << int(IoError::FileAccessDenied) << int(IoError::FileAccessDenied);
    QTest::newRow("a device name") << "NUL" << true << int(IoError::FileAccessDenied) << int(IoError::FileAccessDenied);
    QTest::newRow("a device name with an extension") << "con.ini" << true << int(IoError::FileAccessDenied)
                                                     << int(IoError::FileAccessDenied);
}

// Config.ini's failures give the messages they give on Linux, and a failed
// save leaves the file as it was.
void tst_WindowsFiles::configFaults()
{
    QFETCH(QString, kind);
    QFETCH(bool, windowsOnly);
    QFETCH(int, readCode);
    QFETCH(int, saveCode);
    if (windowsOnly)
        ZEL_WINDOWS_ONLY("elsewhere tst_config runs this as an unprivileged user");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("Config.ini"));
    QByteArray before;
    if (kind == QLatin1String("no folder")) {
        path = dir.filePath(QStringLiteral("brak/Config.ini"));
    } else if (kind == QLatin1String("read-only")) {
        before = "5\r\n";
        putFile(path, before);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));
    } else if (kind != QLatin1String("missing")) {
        path = dir.filePath(kind);
    }
    const auto restore = qScopeGuard([&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); });

    uint8_t port = 42;
    QCOMPARE(zel::readConfigFile(path, port), IoError{IoError::Code(readCode)});
    QCOMPARE(int(port), readCode == IoError::None ? 5 : 42);
    QCOMPARE(zel::writeConfigFile(path, 7), IoError{IoError::Code(saveCode)});
    if (kind == QLatin1String("read-only"))
        QCOMPARE(contentOf(path), before);
    if (kind == QLatin1String("missing"))
        QCOMPARE(contentOf(path), QByteArray("7\r\n"));
    if (kind == QLatin1String("NUL") || kind == QLatin1String("con.ini"))
        QCOMPARE(entriesOf(dir.path()), QStringList());
}

void tst_WindowsFiles::configBesideExecutable_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("message");

    QTest::newRow("none") << QString() << QStringLiteral("file not found");
    QTest::newRow("a folder") << QStringLiteral("<folder>") << QStringLiteral("it is a folder");
    QTest::newRow("not a number") << QStringLiteral("12abc") << QStringLiteral("invalid numeric input");
}

// The capture tool, copied into a folder of its own, reads the Config.ini
// beside its .exe: only that one holds 12abc.
void tst_WindowsFiles::configBesideExecutable()
{
    ZEL_WINDOWS_ONLY("Linux runs the tool beside its Config.ini in tst_capturetool");
    QFETCH(QString, config);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("Narzędzia Łukasza"));
    QVERIFY(QDir().mkpath(home));
    const QString tool = home + QStringLiteral("/zelvanor-capture.exe");
    QVERIFY(QFile::copy(QStringLiteral(ZELVANOR_CAPTURE), tool));
    if (config == QLatin1String("<folder>"))
        QVERIFY(QDir(home).mkdir(QStringLiteral("Config.ini")));
    else if (!config.isEmpty())
        putFile(home + QStringLiteral("/Config.ini"), config.toUtf8());

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(tool, {QStringLiteral("--repeat"), QStringLiteral("1")});
    QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    // The message names the file; how a console shows the folder's letters
    // is the console's business, so only the file's own name is compared.
    const QString expected = QStringLiteral("/Config.ini: %1.").arg(message);
    QVERIFY2(err.startsWith(QStringLiteral("zelvanor-capture: cannot read the port from ")) && err.contains(expected),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(tst_WindowsFiles)
#include "tst_windowsfiles.moc"
