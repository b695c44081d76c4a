// SPDX-License-Identifier: MIT
// File names that are not UTF-8, as Linux allows: every byte reaches the
// tools through their arguments and comes back out where a name meets the
// system, and a message shows the bytes it cannot print as \xNN.
#include "app/clitext.h"
#include "app/filename.h"
#include "tools/toolio.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace zel;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs script in sh with $D the test's folder and $N the bytes FF FE, which
// no Qt process argument could carry.
Run shell(const QString &folder, const QByteArray &script)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QString::fromUtf8("N=$(printf '\\377\\376'); D=\"$0\"; " + script), folder});
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A test's folder, emptied by names as bytes: Qt's own removal cannot name
// what it holds.
struct Folder {
    QTemporaryDir dir;
    QByteArray bytes = fileNameToBytes(dir.path());
    ~Folder()
    {
        std::error_code e;
        std::filesystem::remove_all(bytes.toStdString(), e);
    }
};

} // namespace

class tst_FileNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesKept_data();
    void bytesKept();
    void arguments();
    void decodeReadsTheName();
};

void tst_FileNames::bytesKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown"); // as a tool's message prints it

    QTest::newRow("ASCII") << QByteArray("take-1.bin") << "take-1.bin";
    QTest::newRow("Polish letters") << QByteArray("zrzut \xc5\x81\xc4\x99.bin") << QString::fromUtf8("zrzut Łę.bin");
    QTest::newRow("beyond the BMP") << QByteArray("\xf0\x9f\x94\x8c.bin") << QString::fromUtf8("\xf0\x9f\x94\x8c.bin");
    QTest::newRow("no UTF-8") << QByteArray("\xff\xfe.bin") << "\\xFF\\xFE.bin";
    QTest::newRow("Latin-1") << QByteArray("pr\xf3" "ba") << "pr\\xF3ba";
    QTest::newRow("a cut sequence") << QByteArray("a\xc5") << "a\\xC5";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF";
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb3\xbf") << "\\xED\\xB3\\xBF";
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80";
    QTest::newRow("valid, then not") << QByteArray("\xc5\x81\x81") << QString::fromUtf8("Ł\\x81");
}

void tst_FileNames::bytesKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = fileNameFromBytes(bytes);
    QCOMPARE(fileNameToBytes(name), bytes);
    QCOMPARE(terminalSafe(name), shown);
    if (const QString utf8 = QString::fromUtf8(bytes); !utf8.contains(QChar::ReplacementCharacter))
        QCOMPARE(name, utf8);
}

void tst_FileNames::arguments()
{
    char program[] = "zelvanor-decode";
    char option[] = "--output";
    char name[] = "\xff\xfe-take.bin";
    char *argv[] = {program, option, name, nullptr};
    const QStringList args = tool::commandLineArguments(3, argv);
    QCOMPARE(args.size(), 3);
    QCOMPARE(args.at(1), QStringLiteral("--output"));
    QCOMPARE(fileNameToBytes(args.at(2)), QByteArray(name));
}

// The capture at a name of bytes is read and decoded, and a missing one is
// named with its bytes shown.
void tst_FileNames::decodeReadsTheName()
{
    Folder f;
    const QByteArray fixture = ZELVANOR_SOURCE_DIR "/tests/data/formats/bus-mix.bin";
    std::filesystem::copy_file(fixture.toStdString(), (f.bytes + "/\xff\xfe.bin").toStdString());
    const QByteArray tool = ZELVANOR_DECODE;
    const Run plain = shell(f.dir.path(), '"' + tool + "\" \"" + fixture + '"');
    QVERIFY(plain.out.startsWith("I2C &H12 Ack\n"));
    Run r = shell(f.dir.path(), '"' + tool + "\" \"$D/$N.bin\"");
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, plain.exitCode);
    QCOMPARE(r.out, plain.out);

    r = shell(f.dir.path(), '"' + tool + "\" \"$D/$N-gone.bin\"");
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, "zelvanor-decode: cannot read " + f.bytes + "/\\xFF\\xFE-gone.bin: file not found.\n");
}

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
