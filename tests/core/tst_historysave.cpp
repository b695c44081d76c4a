// SPDX-License-Identifier: MIT
// Replacing a saved history as a reader of the folder sees it: a save killed
// at any step leaves either a whole history with its index.csv or a folder
// without index.csv, never an index beside another history's captures; and
// the next save clears what the killed one left.
#include "analysis/capturehistory.h"
#include "core/filename.h"
#include "core/folderwrite.h"
#include "core/historysave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace zel;

namespace {

// A history of count captures whose bytes and times tell generation apart.
std::vector<CaptureRecord> history(char generation, int count)
{
    std::vector<CaptureRecord> out;
    for (int n = 1; n <= count; ++n) {
        QByteArray bytes(1026, generation);
        bytes[0] = char(n);
        out.push_back(makeCaptureRecord(n, 1797329251000 + (generation - 'A') * 3600000 + n * 1000,
                                        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                                 size_t(bytes.size()))));
    }
    return out;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// What a reader of the folder finds: "A" or "B" and the count, a history
// whole with its index; "unfinished" where no index.csv stands; or what is
// wrong with it.
QString readerView(const QString &folder, const std::vector<CaptureRecord> &a, const std::vector<CaptureRecord> &b)
{
    const QStringList captures = QDir(folder).entryList({QStringLiteral("capture-*.bin")}, QDir::Files, QDir::Name);
    if (!QFile::exists(folder + QStringLiteral("/index.csv")))
        return QStringLiteral("unfinished");
    const QByteArray index = contentOf(folder + QStringLiteral("/index.csv"));
    for (const auto *h : {&a, &b}) {
        const int width = historyNameWidth(h->back().number);
        if (index != historyIndex(*h, width))
            continue;
        QStringList named;
        for (const CaptureRecord &r : *h) {
            const QString name = historyFileName(r.number, width);
            named << name;
            if (contentOf(folder + u'/' + name) != r.bytes)
                return name + QStringLiteral(" is not the capture the index names");
        }
        if (captures != named)
            return QStringLiteral("captures beside the index's: ") + captures.join(u' ');
        return QString(QChar(h == &a ? u'A' : u'B')) + QString::number(h->size());
    }
    return QStringLiteral("an index of neither history");
}

QStringList hiddenEntries(const QString &folder)
{
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    out.removeIf([](const QString &n) { return !n.startsWith(u'.'); });
    return out;
}

int stopAtStep = 0;
int stepsDone = 0;

void stopHere(const QByteArray &)
{
    if (++stepsDone == stopAtStep)
        ::kill(::getpid(), SIGKILL);
}

// The child: saves history B (of count captures) into folder and is killed
// after step stop of the commit has landed.
int saveThenDie(const QString &folder, int count, int stop)
{
    stopAtStep = stop;
    FolderWriter::setStepHook(stopHere);
    const HistorySaveResult r = saveHistory(folder, history('B', count));
    return r.outcome == HistorySaveResult::Outcome::Saved ? 0 : 2;
}

} // namespace

class tst_HistorySave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWhileReplacing_data();
    void killedWhileReplacing();
    void leftoversCleared();
};

void tst_HistorySave::killedWhileReplacing_data()
{
    QTest::addColumn<int>("before"); // captures of history A already in the folder
    QTest::addColumn<int>("after");  // captures of history B, the save that is killed
    QTest::addColumn<int>("step");   // the removal or rename after which it is killed
    QTest::addColumn<QString>("seen");

    // 100 over 100: the old index goes (1), the captures take their names
    // (2-101), the new index comes (102).
    QTest::newRow("the old index removed") << 100 << 100 << 1 << "unfinished";
    QTest::newRow("the first capture renamed") << 100 << 100 << 2 << "unfinished";
    QTest::newRow("every capture, not the index") << 100 << 100 << 101 << "unfinished";
    QTest::newRow("the new index in place") << 100 << 100 << 102 << "B100";
    // 40 over 100: the index and 60 old captures go first (1-61).
    QTest::newRow("shorter, old captures half removed") << 100 << 40 << 30 << "unfinished";
    QTest::newRow("shorter, the first capture renamed") << 100 << 40 << 62 << "unfinished";
    // Into a folder that holds no history yet.
    QTest::newRow("new, half the captures") << 0 << 100 << 50 << "unfinished";
}

void tst_HistorySave::killedWhileReplacing()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, step);
    QFETCH(QString, seen);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    const std::vector<CaptureRecord> a = history('A', std::max(before, 1)), b = history('B', after);
    if (before > 0) {
        QCOMPARE(saveHistory(folder, a).outcome, HistorySaveResult::Outcome::Saved);
        QCOMPARE(readerView(folder, a, b), QStringLiteral("A%1").arg(before));
    }

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--save-then-die"), folder, QString::number(after), QString::number(step)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readerView(folder, a, b), seen);
    QCOMPARE(examineHistoryTarget(folder),
             seen == QLatin1String("unfinished") ? HistoryTarget::Unfinished : HistoryTarget::HoldsHistory);

    // Saved again, the folder holds that history alone: the killed save's
    // temporary files and the earlier history's captures are gone.
    QCOMPARE(saveHistory(folder, b).outcome, HistorySaveResult::Outcome::Saved);
    QCOMPARE(readerView(folder, a, b), QStringLiteral("B%1").arg(after));
    QCOMPARE(hiddenEntries(folder), QStringList());
}

// What many killed saves left beside a long history goes at the next save,
// and a figure says how long that takes.
void tst_HistorySave::leftoversCleared()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    const std::vector<CaptureRecord> a = history('A', 10000), b = history('B', 10000);
    QCOMPARE(saveHistory(folder, a).outcome, HistorySaveResult::Outcome::Saved);
    for (int k = 0; k < 5081; ++k) {
        QFile f(folder + u'/' + QString::fromLatin1(FolderWriter::temporaryName(QByteArrayLiteral("capture-00001.bin"))));
        QVERIFY(f.open(QIODevice::NewOnly));
        f.write(QByteArray(1026, 'x'));
    }
    QElapsedTimer t;
    t.start();
    QCOMPARE(saveHistory(folder, b).outcome, HistorySaveResult::Outcome::Saved);
    qInfo("10,000 captures saved over 10,000 with 5,081 leftovers: %lld ms", t.elapsed());
    QCOMPARE(readerView(folder, a, b), QStringLiteral("B10000"));
    QCOMPARE(hiddenEntries(folder), QStringList());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArrayView(argv[1]) == "--save-then-die")
        return saveThenDie(fileNameFromBytes(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    tst_HistorySave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historysave.moc"
