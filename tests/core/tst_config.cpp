// SPDX-License-Identifier: MIT
#include "core/config.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zel::IoError;
using zel::test::fileContent;
using zel::test::writeFile;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

class tst_Config : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void formatRoundTrip();
    void readFile_data();
    void readFile();
    void endlessFile();
    void notAFile_data();
    void notAFile();
    void readFailures();
    void invalidNumberClosesFile();
    void saveOverLongerFile();
    void saveFailures();
    void readOnlyLoadsButRefusesSave();
    void unreadable();
    void configPath_data();
    void configPath();
};

void tst_Config::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("saved by the tool") << QByteArray("3\r\n") << true << 3;
    QTest::newRow("empty lines first") << QByteArray("\r\n\r\n12") << true << 12;
    QTest::newRow("tab and blanks first") << QByteArray("\t  7\r\n") << true << 7;
    QTest::newRow("NUL bytes first") << QByteArray("\0\0\0009", 4) << true << 9;
    QTest::newRow("other control bytes first") << QByteArray("\x01\x1f" "7") << true << 7;
    QTest::newRow("letter glued to digits") << QByteArray("12abc") << false << 0;
    QTest::newRow("blank ends the number") << QByteArray("12 abc") << true << 12;
    QTest::newRow("NUL ends the number") << QByteArray("12\0x", 4) << true << 12;
    QTest::newRow("empty file") << QByteArray() << true << 0;
    QTest::newRow("filler only") << QByteArray("  \r\n\t\n") << true << 0;
    QTest::newRow("Ctrl-Z first") << QByteArray("\x1a" "5\r\n") << true << 0;
    QTest::newRow("Ctrl-Z after filler") << QByteArray(" \r\n\x1a" "abc") << true << 0;
    QTest::newRow("Ctrl-Z ends the number") << QByteArray("1\x1a" "2") << true << 1;
    QTest::newRow("Ctrl-Z after the number") << QByteArray("12\x1a") << true << 12;
    QTest::newRow("Ctrl-Z hides a bad tail") << QByteArray("4\x1a" "x") << true << 4;
    QTest::newRow("only the first number") << QByteArray("5\r\n7\r\n") << true << 5;
    QTest::newRow("rest of the line ignored") << QByteArray("5 junk\xff\r\n") << true << 5;
    QTest::newRow("lone CR ends the number") << QByteArray("6\r8") << true << 6;

    QTest::newRow("260 keeps low bits") << QByteArray("260") << true << 4;
    QTest::newRow("256") << QByteArray("256") << true << 0;
    QTest::newRow("-1") << QByteArray("-1") << true << 255;
    QTest::newRow("+5") << QByteArray("+5") << true << 5;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::newRow("int max") << QByteArray("2147483647") << true << 255;
    QTest::newRow("int max + 1") << QByteArray("2147483648") << false << 0;
    QTest::newRow("int min") << QByteArray("-2147483648") << true << 0;
    QTest::newRow("int min - 1") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("20 digits") << QByteArray("99999999999999999999") << false << 0;
    QTest::newRow("lone minus") << QByteArray("-") << false << 0;
    QTest::newRow("lone plus") << QByteArray("+\r\n") << false << 0;
    QTest::newRow("minus blank digit") << QByteArray("- 5") << false << 0;
    QTest::newRow("two signs") << QByteArray("--5") << false << 0;
    QTest::newRow("comma") << QByteArray("1,5") << false << 0;
    QTest::newRow("decimal point") << QByteArray("1.0") << false << 0;

    QTest::newRow("$1F") << QByteArray("$1F") << true << 31;
    QTest::newRow("0x1f") << QByteArray("0x1f") << true << 31;
    QTest::newRow("x1F") << QByteArray("x1F") << true << 31;
    QTest::newRow("X1f") << QByteArray("X1f") << true << 31;
    QTest::newRow("0X1F") << QByteArray("0X1F") << true << 31;
    QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << true << 255;
    QTest::newRow("$80000000") << QByteArray("$80000000") << true << 0;
    QTest::newRow("nine hex digits") << QByteArray("$100000000") << false << 0;
    QTest::newRow("hex leading zeros") << QByteArray("$000000001F") << true << 31;
    QTest::newRow("hex zeros only") << QByteArray("0x0000000000") << true << 0;
    QTest::newRow("$ alone") << QByteArray("$") << false << 0;
    QTest::newRow("0x alone") << QByteArray("0x\r\n") << false << 0;
    QTest::newRow("x alone") << QByteArray("x") << false << 0;
    QTest::newRow("sign before $") << QByteArray("-$5") << false << 0;
    QTest::newRow("sign before 0x") << QByteArray("+0x5") << false << 0;
    QTest::newRow("not a hex digit") << QByteArray("$1G") << false << 0;
    QTest::newRow("double prefix") << QByteArray("0x$5") << false << 0;
    QTest::newRow("hex-like decimal") << QByteArray("1F") << false << 0;

    QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf" "3\r\n") << false << 0;
    QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe" "3\0\r\0\n\0", 8) << false << 0;
    QTest::newRow("UTF-16 BE") << QByteArray("\xfe\xff\0" "3\0\r\0\n", 8) << false << 0;
    QTest::newRow("byte above 0x7F") << QByteArray("3\xa0") << false << 0;

    // The number text is the first 32 bytes of the run.
    QTest::newRow("33 zeros then 5") << (QByteArray(33, '0') + "5") << true << 0;
    QTest::newRow("31 zeros then 5") << (QByteArray(31, '0') + "5") << true << 5;
    QTest::newRow("32 bytes, then a letter") << (QByteArray(31, '0') + "7x") << true << 7;
    QTest::newRow("letter inside the first 32") << (QByteArray(30, '0') + "x7") << false << 0;
    QTest::newRow("hex cut at 32") << ("$" + QByteArray(30, '0') + "1F") << true << 1;
}

void tst_Config::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, value);

    const zel::ConfigNumber n = zel::parseConfig(bytes);
    QCOMPARE(n.valid, valid);
    if (valid)
        QCOMPARE(int(n.value), value);
}

void tst_Config::format_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("0") << 0 << QByteArray("0\r\n");
    QTest::newRow("3") << 3 << QByteArray("3\r\n");
    QTest::newRow("12") << 12 << QByteArray("12\r\n");
    QTest::newRow("255") << 255 << QByteArray("255\r\n");
}

void tst_Config::format()
{
    QFETCH(int, port);
    QFETCH(QByteArray, bytes);
    QCOMPARE(zel::formatConfig(uint8_t(port)), bytes);
}

void tst_Config::formatRoundTrip()
{
    for (int port = 0; port < 256; ++port) {
        const zel::ConfigNumber n = zel::parseConfig(zel::formatConfig(uint8_t(port)));
        QVERIFY(n.valid);
        QCOMPARE(int(n.value), port);
    }
}

void tst_Config::readFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("port");

    // The file is read in pieces; these put the number across their borders.
    QTest::newRow("3") << QByteArray("3\r\n") << int(IoError::None) << 3;
    QTest::newRow("empty") << QByteArray() << int(IoError::None) << 0;
    QTest::newRow("invalid") << QByteArray("12abc\r\n") << int(IoError::InvalidNumericInput) << 99;
    QTest::newRow("number across a piece border")
        << (QByteArray(4095, ' ') + "123\r\n") << int(IoError::None) << 123;
    QTest::newRow("bad tail across a piece border")
        << (QByteArray(4094, '\n') + "12x") << int(IoError::InvalidNumericInput) << 99;
    QTest::newRow("33 zeros across a piece border")
        << (QByteArray(4090, ' ') + QByteArray(33, '0') + "5") << int(IoError::None) << 0;
    // Filler is skipped up to a bound, so that an endless file cannot hold
    // start-up; the parser over the whole file draws the same line.
    const QByteArray mostFiller(zel::maxConfigFiller, ' ');
    QTest::newRow("Ctrl-Z after the most filler")
        << (mostFiller + "\x1a" "7") << int(IoError::None) << 0;
    QTest::newRow("number after the most filler")
        << (mostFiller + "7") << int(IoError::None) << 7;
    QTest::newRow("only the most filler") << mostFiller << int(IoError::None) << 0;
    QTest::newRow("Ctrl-Z after too much filler")
        << (mostFiller + "\n\x1a" "7") << int(IoError::InvalidNumericInput) << 99;
    QTest::newRow("number after too much filler")
        << (mostFiller + "\n7") << int(IoError::InvalidNumericInput) << 99;
    QTest::newRow("too much filler only")
        << (mostFiller + "\n") << int(IoError::InvalidNumericInput) << 99;
}

void tst_Config::readFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, port);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, bytes);
    uint8_t value = 99;
    QCOMPARE(int(zel::readConfigFile(path, value).code), code);
    QCOMPARE(int(value), port);
    QCOMPARE(zel::parseConfig(bytes).valid, code == IoError::None);
}

void tst_Config::endlessFile()
{
    // Without a bound it reads for minutes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A hole costs no disk and reads as NUL bytes, which are filler.
    writeFile(path, QByteArray());
    QVERIFY(::truncate(QFile::encodeName(path).constData(), off_t(8) << 30) == 0);
    QFile tail(path);
    QVERIFY(tail.open(QIODevice::Append));
    QCOMPARE(tail.write("7\r\n"), qint64(3));
    uint8_t port = 42;
    QCOMPARE(zel::readConfigFile(path, port), IoError{IoError::InvalidNumericInput});
    QCOMPARE(int(port), 42);
}

void tst_Config::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("pipe without a writer") << QStringLiteral("fifo");
    QTest::newRow("pipe with a writer") << QStringLiteral("fed fifo");
}

// Only a regular file is read, and opening one never waits: a pipe without
// a writer once held start-up in open(), deaf to Ctrl+C.
void tst_Config::notAFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    int writer = -1;
    const auto closeWriter = qScopeGuard([&] { if (writer >= 0) ::close(writer); });
    if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        if (kind == QLatin1String("fed fifo")) {
            const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
            writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, "3\r\n", 3), ssize_t(3));
            ::close(reader);
        }
    }
    uint8_t port = 42;
    QCOMPARE(zel::readConfigFile(path, port), IoError{IoError::FileAccessDenied});
    QCOMPARE(int(port), 42);
}

void tst_Config::readFailures()
{
    QTemporaryDir dir;
    uint8_t port = 42;

    QCOMPARE(zel::readConfigFile(dir.filePath(QStringLiteral("Config.ini")), port),
             IoError{IoError::FileNotFound});
    QCOMPARE(zel::readConfigFile(dir.filePath(QStringLiteral("gone/Config.ini")), port),
             IoError{IoError::InvalidFilename});
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));
    QCOMPARE(zel::readConfigFile(dir.filePath(QStringLiteral("Config.ini")), port),
             IoError{IoError::FileAccessDenied});
    writeFile(dir.filePath(QStringLiteral("file")), "1\r\n");
    QCOMPARE(zel::readConfigFile(dir.filePath(QStringLiteral("file/Config.ini")), port),
             IoError{IoError::InvalidFilename});
    QCOMPARE(int(port), 42);
}

void tst_Config::invalidNumberClosesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, "x\r\n");
    const int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        uint8_t port = 0;
        QCOMPARE(zel::readConfigFile(path, port), IoError{IoError::InvalidNumericInput});
    }
    QCOMPARE(openDescriptors(), before);
}

void tst_Config::saveOverLongerFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, "  200 and a long comment that the tool never wrote\r\n\r\n");
    QCOMPARE(zel::writeConfigFile(path, 7), IoError{});
    QCOMPARE(fileContent(path), QByteArray("7\r\n"));
    uint8_t port = 0;
    QCOMPARE(zel::readConfigFile(path, port), IoError{});
    QCOMPARE(int(port), 7);

    QCOMPARE(zel::writeConfigFile(dir.filePath(QStringLiteral("new.ini")), 0), IoError{});
    QCOMPARE(fileContent(dir.filePath(QStringLiteral("new.ini"))), QByteArray("0\r\n"));
}

void tst_Config::saveFailures()
{
    QTemporaryDir dir;
    QCOMPARE(zel::writeConfigFile(dir.filePath(QStringLiteral("gone/Config.ini")), 3),
             IoError{IoError::InvalidFilename});
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));
    QCOMPARE(zel::writeConfigFile(dir.filePath(QStringLiteral("Config.ini")), 3),
             IoError{IoError::FileAccessDenied});
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Config.ini"))).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Config.ini")});
}

void tst_Config::readOnlyLoadsButRefusesSave()
{
    ZEL_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, "5\r\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    uint8_t port = 0;
    QCOMPARE(zel::readConfigFile(path, port), IoError{});
    QCOMPARE(int(port), 5);
    QCOMPARE(zel::writeConfigFile(path, 9), IoError{IoError::FileAccessDenied});
    QCOMPARE(fileContent(path), QByteArray("5\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Config.ini")});
}

void tst_Config::unreadable()
{
    ZEL_RUN_UNPRIVILEGED();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    writeFile(path, "5\r\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    uint8_t port = 42;
    QCOMPARE(zel::readConfigFile(path, port), IoError{IoError::FileAccessDenied});
    QCOMPARE(int(port), 42);
}

void tst_Config::configPath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("config");

    QTest::newRow("installed") << QStringLiteral("/opt/zelvanor/bin/zelvanor")
                               << QStringLiteral("/opt/zelvanor/bin/Config.ini");
    QTest::newRow("root directory") << QStringLiteral("/zelvanor") << QStringLiteral("/Config.ini");
    QTest::newRow("no directory") << QStringLiteral("zelvanor") << QStringLiteral("Config.ini");
    QTest::newRow("dots in the directory") << QStringLiteral("/a.b/c.d/zel.exe")
                                           << QStringLiteral("/a.b/c.d/Config.ini");
    // A cut path would name a different file; the whole path is kept.
    const QString deep = QStringLiteral("/") + QString(300, QLatin1Char('d'));
    QTest::newRow("longer than 255") << deep + QStringLiteral("/zelvanor")
                                     << deep + QStringLiteral("/Config.ini");
}

void tst_Config::configPath()
{
    QFETCH(QString, executable);
    QFETCH(QString, config);
    QCOMPARE(zel::configPathFor(executable), config);
}

QTEST_GUILESS_MAIN(tst_Config)
#include "tst_config.moc"
