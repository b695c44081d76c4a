// SPDX-License-Identifier: MIT
#include "core/apptitle.h"
#include "core/ioerror.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using zel::IoError;

class tst_IoError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void message_data();
    void message();
    void fromErrno_data();
    void fromErrno();
    void title_data();
    void title();
};

void tst_IoError::message_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("osError");
    QTest::addColumn<QString>("text");

    QTest::newRow("2") << int(IoError::FileNotFound) << 0 << QStringLiteral("File not found");
    QTest::newRow("3") << int(IoError::InvalidFilename) << 0 << QStringLiteral("Invalid filename");
    QTest::newRow("4") << int(IoError::TooManyOpenFiles) << 0 << QStringLiteral("Too many open files");
    QTest::newRow("5") << int(IoError::FileAccessDenied) << 0 << QStringLiteral("File access denied");
    QTest::newRow("100") << int(IoError::ReadBeyondEnd) << 0 << QStringLiteral("Read beyond end of file");
    QTest::newRow("101") << int(IoError::DiskFull) << 0 << QStringLiteral("Disk full");
    QTest::newRow("106") << int(IoError::InvalidNumericInput) << 0 << QStringLiteral("Invalid numeric input");
    QTest::newRow("EIO") << int(IoError::System) << EIO << QStringLiteral("I/O error 5");
    QTest::newRow("EBUSY") << int(IoError::System) << EBUSY << QStringLiteral("I/O error 16");
}

void tst_IoError::message()
{
    QFETCH(int, code);
    QFETCH(int, osError);
    QFETCH(QString, text);
    QCOMPARE((IoError{IoError::Code(code), osError}).message(), text);
}

void tst_IoError::fromErrno_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("name"); // under an existing directory
    QTest::addColumn<int>("code");

    QTest::newRow("ENOENT, directory there") << ENOENT << QStringLiteral("Config.ini") << int(IoError::FileNotFound);
    QTest::newRow("ENOENT, directory missing") << ENOENT << QStringLiteral("gone/Config.ini") << int(IoError::InvalidFilename);
    QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("x") << int(IoError::InvalidFilename);
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("x") << int(IoError::InvalidFilename);
    QTest::newRow("EMFILE") << EMFILE << QStringLiteral("x") << int(IoError::TooManyOpenFiles);
    QTest::newRow("ENFILE") << ENFILE << QStringLiteral("x") << int(IoError::TooManyOpenFiles);
    QTest::newRow("EACCES") << EACCES << QStringLiteral("x") << int(IoError::FileAccessDenied);
    QTest::newRow("EPERM") << EPERM << QStringLiteral("x") << int(IoError::FileAccessDenied);
    QTest::newRow("EROFS") << EROFS << QStringLiteral("x") << int(IoError::FileAccessDenied);
    QTest::newRow("EISDIR") << EISDIR << QStringLiteral("x") << int(IoError::FileAccessDenied);
    QTest::newRow("ETXTBSY") << ETXTBSY << QStringLiteral("x") << int(IoError::FileAccessDenied);
    QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("x") << int(IoError::DiskFull);
#ifdef EDQUOT // the Windows C library knows no disk quotas
    QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("x") << int(IoError::DiskFull);
#endif
    QTest::newRow("EIO is no denial") << EIO << QStringLiteral("x") << int(IoError::System);
    QTest::newRow("ELOOP") << ELOOP << QStringLiteral("x") << int(IoError::System);
}

void tst_IoError::fromErrno()
{
    QFETCH(int, err);
    QFETCH(QString, name);
    QFETCH(int, code);

    QTemporaryDir dir;
    const IoError e = IoError::fromErrno(err, dir.filePath(name));
    QCOMPARE(int(e.code), code);
    QCOMPARE(e.osError, code == IoError::System ? err : 0);
}

void tst_IoError::title_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    QTest::newRow("Linux name") << QStringLiteral("/usr/bin/zelvanor") << QStringLiteral("zelvanor");
    QTest::newRow("extension dropped, rest lowered") << QStringLiteral("/opt/PortTool.exe") << QStringLiteral("Porttool");
    QTest::newRow("from the first dot") << QStringLiteral("a.b.c") << QStringLiteral("a");
    QTest::newRow("dots in the directory") << QStringLiteral("/x.y/Z.d/ZELVANOR") << QStringLiteral("Zelvanor");
    QTest::newRow("one letter") << QStringLiteral("/bin/Q") << QStringLiteral("Q");
    QTest::newRow("name starts with a dot") << QStringLiteral("/bin/.hidden") << QString();
}

void tst_IoError::title()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(zel::applicationTitle(executable), title);
}

QTEST_GUILESS_MAIN(tst_IoError)
#include "tst_ioerror.moc"
