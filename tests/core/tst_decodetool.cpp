#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Data = QStringLiteral(ZELVANOR_SOURCE_DIR "/tests/data/analysis/");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the decoder; `input` goes to its standard input, or it reads nothing
// there when null.
Run runTool(const QStringList &args, const QByteArray &input = QByteArray(),
            const QString &stdoutFile = QString())
{
    QProcess p;
    if (input.isNull())
        p.setStandardInputFile(QProcess::nullDevice());
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(QStringLiteral(ZELVANOR_DECODE), args);
    Run r;
    if (!p.waitForStarted(30000))
        return r;
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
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

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s: %s", qPrintable(path), qPrintable(f.errorString()));
    return f.readAll();
}

QString writeTemp(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("capture.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class tst_DecodeTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void golden_data();
    void golden();
    void nothingReceived();
    void failures_data();
    void failures();
    void outputCannotBeWritten();
    void help();
};

void tst_DecodeTool::golden_data()
{
    QTest::addColumn<QByteArray>("extra");  // appended to device-dump.bin's bytes
    QTest::addColumn<bool>("viaStdin");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<QString>("golden");

    QTest::newRow("file") << QByteArray() << false << false << "device-dump.txt";
    QTest::newRow("file, listing") << QByteArray() << false << true << "device-dump-listing.txt";
    QTest::newRow("stdin") << QByteArray() << true << false << "device-dump.txt";
    // A whole capture buffer: what follows the dump changes nothing.
    QTest::newRow("longer file") << QByteArray(1022, 0x45) << false << false << "device-dump.txt";
    QTest::newRow("longer stdin") << QByteArray(1022, 0x10) << true << true << "device-dump-listing.txt";
}

void tst_DecodeTool::golden()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, viaStdin);
    QFETCH(bool, listing);
    QFETCH(QString, golden);

    const QByteArray bytes = readFile(Data + "device-dump.bin") + extra;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList args;
    if (listing)
        args << QStringLiteral("--listing");
    if (viaStdin)
        args << QStringLiteral("-");
    else
        args << (extra.isEmpty() ? Data + "device-dump.bin" : writeTemp(dir, bytes));

    const Run r = runTool(args, viaStdin ? bytes : QByteArray());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, readFile(Data + golden));
    QCOMPARE(r.exitCode, 0);
    if (listing) {
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 1018 + 5 + 232 + 1);
        QCOMPARE(lines.at(1018 + 5 + 61), QByteArray("-->  bst R19, 2"));
    }
}

void tst_DecodeTool::nothingReceived()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run r = runTool({QStringLiteral("--listing"), writeTemp(dir, QByteArray(""))});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray());

    QStringList expected(1020, QStringLiteral("Nothing"));
    expected << QStringLiteral("PC = 0  (Nieobsługiwana wartość)") << QStringLiteral("R19 = 0")
             << QStringLiteral("R20 = 0") << QStringLiteral("R21 = 0") << QStringLiteral("CRC Error");
    expected += QString::fromLatin1(readFile(Data + "firmware-listing.txt")).split(QLatin1Char('\n'));
    QCOMPARE(QString::fromUtf8(r.out).split(QLatin1Char('\n')), expected);
}

void tst_DecodeTool::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // %D: the temporary directory

    QTest::newRow("missing file") << QStringList{"%D/none.bin"}
                                  << "zelvanor-decode: cannot read %D/none.bin: No such file or directory\n";
    QTest::newRow("directory") << QStringList{"%D"} << "zelvanor-decode: cannot read %D: Is a directory\n";
    const QString usage = QStringLiteral("usage: zelvanor-decode [--listing] FILE   (FILE - reads standard input)\n");
    QTest::newRow("no file") << QStringList{"--listing"} << usage;
    QTest::newRow("two files") << QStringList{"%D/a", "%D/b"} << usage;
    QTest::newRow("unknown option") << QStringList{"--list", "%D/a"} << usage;
}

void tst_DecodeTool::failures()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (QString &a : args)
        a.replace(QStringLiteral("%D"), dir.path());
    const Run r = runTool(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(QString::fromLocal8Bit(r.err), message.replace(QStringLiteral("%D"), dir.path()));
}

void tst_DecodeTool::outputCannotBeWritten()
{
    // Decoded text that never reached its reader must not pass for "CRC Ok".
    const Run r = runTool({Data + "device-dump.bin"}, QByteArray(), QStringLiteral("/dev/full"));
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, QByteArray("zelvanor-decode: cannot write output: No space left on device\n"));
}

void tst_DecodeTool::help()
{
    const Run r = runTool({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith("usage: zelvanor-decode [--listing] FILE\n"));
    QCOMPARE(r.err, QByteArray());
}

QTEST_GUILESS_MAIN(tst_DecodeTool)
#include "tst_decodetool.moc"
