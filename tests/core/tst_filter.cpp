// SPDX-License-Identifier: MIT
// The transaction filter, the marks, the stop conditions over a capture, the
// capture record with its identity and the history of captures.

#include "analysis/capturehistory.h"
#include "analysis/events.h"
#include "analysis/filter.h"
#include "analysis/formats.h"
#include "core/historysave.h"
#include "buscaptures.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <system_error>

using namespace zel;
using zel::test::captureOf;

namespace {

// "#1 #3": the numbers of the transactions a filter keeps.
QByteArray keptNumbers(const QByteArray &events, const TransactionFilter &filter)
{
    const Grouping g = groupTransactions(decodeEvents(captureOf(events)));
    QByteArrayList numbers;
    for (size_t k : filterTransactions(g, filter))
        numbers << '#' + QByteArray::number(g.transactions[k].number);
    return numbers.join(' ');
}

TransactionFilter filterOf(std::vector<uint8_t> addresses, Direction direction = Direction::Any, bool problems = false)
{
    return TransactionFilter{std::move(addresses), direction, problems};
}

// One capture with every kind of transaction, numbered as grouped:
// #0 bytes before the first Start, #1 a write to 0x50, #2 a write-then-read
// of 0x50 ending in the reader's Nack, #3 0x68 not answering, #4 a write to
// 0x68 whose data byte is refused, #5 a read of 0x68 with a Nack mid-way,
// #6 a read of 0x21 cut off by the end of the dump.
const QByteArray Mixed = "12 34 P  S A0 00 11 P  S A0 00 S A1 22 33n P  S D0n P  S D0 05n P  S D1 01n 02 03n P  S 43 01";

} // namespace

class tst_Filter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data();
    void filter();
    void marks_data();
    void marks();
    void argumentsRefused_data();
    void argumentsRefused();
    void conditions_data();
    void conditions();
    void renderedFormatsKeepOnlyMatches();
    void identity();
    void historyDropsTheOldest();
    void historySaved();
    void historySaveRefuses_data();
    void historySaveRefuses();
};

void tst_Filter::filter_data()
{
    QTest::addColumn<TransactionFilter>("filter");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("none keeps all") << filterOf({}) << QByteArray("#0 #1 #2 #3 #4 #5 #6");
    QTest::newRow("one address") << filterOf({0x50}) << QByteArray("#1 #2");
    QTest::newRow("several addresses") << filterOf({0x21, 0x50}) << QByteArray("#1 #2 #6");
    QTest::newRow("address seen nowhere") << filterOf({0x7F}) << QByteArray();
    QTest::newRow("reads") << filterOf({}, Direction::Read) << QByteArray("#2 #5 #6");
    QTest::newRow("writes") << filterOf({}, Direction::Write) << QByteArray("#1 #2 #3 #4");
    // The direction and the address must meet in one segment.
    QTest::newRow("reads of 0x68") << filterOf({0x68}, Direction::Read) << QByteArray("#5");
    QTest::newRow("problems") << filterOf({}, Direction::Any, true) << QByteArray("#0 #3 #4 #5 #6");
    QTest::newRow("problems of 0x50") << filterOf({0x50}, Direction::Any, true) << QByteArray();
    QTest::newRow("written problems of 0x68") << filterOf({0x68}, Direction::Write, true) << QByteArray("#3 #4");
}

void tst_Filter::filter()
{
    QFETCH(TransactionFilter, filter);
    QFETCH(QByteArray, kept);
    QCOMPARE(keptNumbers(Mixed, filter), kept);
}

void tst_Filter::marks_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QList<int>>("marks"); // of the capture's only transaction
    using M = Mark;
    auto list = [](std::initializer_list<M> m) {
        QList<int> l;
        for (M x : m)
            l << int(x);
        return l;
    };
    QTest::newRow("clean write") << QByteArray("S A0 01 02 P") << list({});
    QTest::newRow("read ends with the reader's Nack") << QByteArray("S A1 01 02n P") << list({});
    QTest::newRow("written byte refused") << QByteArray("S A0 01n 02 P") << list({M::DataNack});
    QTest::newRow("last written byte refused") << QByteArray("S A0 01 02n P") << list({M::DataNack});
    QTest::newRow("read Nack before the last") << QByteArray("S A1 01n 02n P") << list({M::DataNack});
    QTest::newRow("no device") << QByteArray("S A0n P") << list({M::NoDevice});
    QTest::newRow("no Stop") << QByteArray("S A0 01") << list({M::NoStop});
    QTest::newRow("no Start, Nack last") << QByteArray("01 02n P") << list({M::Incomplete});
    QTest::newRow("buffer full inside") << QByteArray("S A0 01 F") << list({M::NoStop, M::BufferFull});
    QTest::newRow("buffer full alone") << QByteArray("F") << list({M::BufferFull});
}

void tst_Filter::marks()
{
    QFETCH(QByteArray, events);
    QFETCH(QList<int>, marks);
    const Grouping g = groupTransactions(decodeEvents(captureOf(events)));
    QCOMPARE(g.transactions.size(), size_t(1));
    QList<int> got;
    for (Mark m : transactionMarks(g.transactions.front()))
        got << int(m);
    QCOMPARE(got, marks);
    QCOMPARE(isProblem(g.transactions.front()), !marks.isEmpty());
}

void tst_Filter::argumentsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("condition"); // else an address list
    QTest::newRow("address too large") << QStringLiteral("0x80") << false;
    QTest::newRow("8-bit written address") << QStringLiteral("160") << false;
    QTest::newRow("empty item") << QStringLiteral("0x50,,0x51") << false;
    QTest::newRow("signed") << QStringLiteral("+5") << false;
    QTest::newRow("not a number") << QStringLiteral("eeprom") << false;
    QTest::newRow("unknown condition") << QStringLiteral("ack") << true;
    QTest::newRow("condition address missing") << QStringLiteral("address=") << true;
    QTest::newRow("condition address too large") << QStringLiteral("address=0x80") << true;
    QTest::newRow("0x twice") << QStringLiteral("0x0x23") << false;
    QTest::newRow("sign after 0x") << QStringLiteral("0x+24") << false;
    QTest::newRow("sign after 0x, condition") << QStringLiteral("address=0x+24") << true;
    QTest::newRow("0x twice, condition") << QStringLiteral("address=0x0x23") << true;
    QTest::newRow("0x alone") << QStringLiteral("0x") << false;
    QTest::newRow("blank inside") << QStringLiteral("0x 5") << false;
}

void tst_Filter::argumentsRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, condition);
    QString error;
    if (condition)
        QVERIFY(!conditionFromText(text, &error));
    else
        QVERIFY(!addressListFromText(text, &error));
    QVERIFY2(error.contains(text.isEmpty() ? QStringLiteral("'") : text.section(QLatin1Char(','), 0, 0)), qPrintable(error));
}

void tst_Filter::conditions_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<bool>("checksumOk");
    QTest::addColumn<QStringList>("matching"); // of every condition below
    const QStringList all{"nack", "no-device", "no-stop", "buffer-full", "crc-error", "address=0x50", "address=0x68"};
    QTest::newRow("clean") << QByteArray("S A0 01 P S A1 02n P") << true << QStringList{"address=0x50"};
    QTest::newRow("refused byte") << QByteArray("S D0 01n P") << true << QStringList{"nack", "address=0x68"};
    // The acknowledge polling of an EEPROM is no data Nack.
    QTest::newRow("no device only") << QByteArray("S A0n P") << true << QStringList{"no-device", "address=0x50"};
    QTest::newRow("cut off") << QByteArray("S A0 01") << true << QStringList{"no-stop", "address=0x50"};
    QTest::newRow("full") << QByteArray("S A0 01 P F") << true << QStringList{"buffer-full", "address=0x50"};
    QTest::newRow("checksum") << QByteArray("S A0 01 P") << false << QStringList{"crc-error", "address=0x50"};
    QTest::newRow("empty") << QByteArray("") << true << QStringList{};
}

void tst_Filter::conditions()
{
    QFETCH(QByteArray, events);
    QFETCH(bool, checksumOk);
    QFETCH(QStringList, matching);
    const CaptureSummary s = summarizeCapture(captureOf(events, 123, {18, 160, 4}, checksumOk));
    std::vector<CaptureCondition> none;
    for (const QString text : {"nack", "no-device", "no-stop", "buffer-full", "crc-error", "address=0x50", "address=0x68"}) {
        QString error;
        const auto c = conditionFromText(text, &error);
        QVERIFY2(c, qPrintable(error));
        QCOMPARE(conditionText(*c), text);
        QVERIFY2(s.matches(*c) == matching.contains(text), qPrintable(text));
        if (!matching.contains(text))
            none.push_back(*c);
    }
    // Any of several: the ones that do not match never do together.
    QVERIFY(!s.matchesAny(none));
    QVERIFY(!s.matchesAny({}));
}

void tst_Filter::renderedFormatsKeepOnlyMatches()
{
    const auto d = captureOf(Mixed);
    RenderOptions options;
    options.filter = filterOf({0x68}, Direction::Read);
    QCOMPARE(renderDump(OutputFormat::Transactions, d, options), QByteArray("#5  0x68 R 01 Nack 02 03 Nack  Stop\n"));
    const QList<QByteArray> csv = renderDump(OutputFormat::Csv, d, options).split('\n');
    QCOMPARE(csv.first(), QByteArray("offset,event,value,ack,transaction,address,direction\r"));
    QCOMPARE(csv.size(), 1 + 6 + 1); // Start, address, three bytes, Stop, and the last line end
    for (qsizetype k = 1; k + 1 < csv.size(); ++k)
        QVERIFY2(csv[k].contains(",5,"), csv[k].constData());
    // The nothing events belong to no transaction and leave with a filter on.
    options.all = true;
    QCOMPARE(renderDump(OutputFormat::Csv, d, options).count('\n'), 1 + 6);
    const QByteArray json = renderDump(OutputFormat::Json, d, options);
    QCOMPARE(json.count("{\"number\": "), 1);
    QVERIFY(json.contains("{\"number\": 5,"));
    QCOMPARE(json.count("\"event\": "), 6);
}

void tst_Filter::identity()
{
    const auto d = captureOf("S A0 01 P", 123, {18, 160, 4}, false);
    const CaptureRecord r = makeCaptureRecord(7, 1797329251483, std::span<const uint8_t>(d.data(), d.size()));
    QCOMPARE(isoTime(r.timeMs), QStringLiteral("2026-12-15T10:07:31.483Z"));
    QVERIFY(!r.crcOk);
    QCOMPARE(r.transactions, 1);
    QCOMPARE(r.problems, 0);
    const QByteArray json = stampCapture(OutputFormat::Json, renderDump(OutputFormat::Json, d), r, false);
    QVERIFY2(json.startsWith("{\n  \"capture\": 7,\n  \"time\": \"2026-12-15T10:07:31.483Z\",\n  \"programCounter\": 123,"),
             json.left(120).constData());
    const QList<QByteArray> csv = stampCapture(OutputFormat::Csv, renderDump(OutputFormat::Csv, d), r, false).split('\n');
    QCOMPARE(csv[0], QByteArray("capture,time,offset,event,value,ack,transaction,address,direction\r"));
    QCOMPARE(csv[1], QByteArray("7,2026-12-15T10:07:31.483Z,0,start,,,1,,\r"));
    const QByteArray text = stampCapture(OutputFormat::Transactions, renderDump(OutputFormat::Transactions, d), r, true);
    QCOMPARE(text, QByteArray("# capture 7  2026-12-15T10:07:31.483Z  CRC Error\n#1  0x50 W 01  Stop\n"));
    QCOMPARE(stampCapture(OutputFormat::Text, QByteArray("x\n"), r, false), QByteArray("x\n"));
}

void tst_Filter::historyDropsTheOldest()
{
    CaptureHistory h(3);
    const auto d = captureOf("S A0 01 P");
    for (qint64 n = 1; n <= 5; ++n)
        h.add(makeCaptureRecord(n, n * 1000, std::span<const uint8_t>(d.data(), d.size())));
    QCOMPARE(h.size(), size_t(3));
    QCOMPARE(h.dropped(), qint64(2));
    QCOMPARE(h.at(0).number, qint64(3));
    QCOMPARE(h.at(2).number, qint64(5));
    // A short reply keeps its length; its dump reads 0 beyond it.
    const QByteArray shortReply("\x10\x40", 2);
    const CaptureRecord r = makeCaptureRecord(1, 0, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(shortReply.data()), 2));
    QCOMPARE(r.bytes.size(), 2);
    QCOMPARE(r.dumpBytes()[2], uint8_t(0));
}

void tst_Filter::historySaved()
{
    QTemporaryDir dir;
    const auto ok = captureOf("S A0 01 P");
    const auto bad = captureOf("S A0 01 P", 1, {0, 0, 0}, false);
    std::vector<CaptureRecord> records{makeCaptureRecord(1, 1797329251483, std::span<const uint8_t>(ok.data(), ok.size())),
                                       makeCaptureRecord(2, 1797329252483, std::span<const uint8_t>(bad.data(), 1000))};
    const QString folder = dir.filePath(QStringLiteral("run"));
    QCOMPARE(examineHistoryTarget(folder), HistoryTarget::Missing);
    std::vector<size_t> progress;
    HistorySaveResult r = saveHistory(folder, records, [&](size_t n) {
        // The index is written last: none while the captures are.
        if (QFile::exists(folder + QStringLiteral("/index.csv")))
            return false;
        progress.push_back(n);
        return true;
    });
    QCOMPARE(r.outcome, HistorySaveResult::Outcome::Saved);
    QCOMPARE(r.written, size_t(2));
    QCOMPARE(progress, (std::vector<size_t>{1, 2}));
    QCOMPARE(test::fileContent(folder + QStringLiteral("/index.csv")),
             QByteArray("capture,time,verdict,file\r\n"
                        "1,2026-12-15T10:07:31.483Z,CRC Ok,capture-00001.bin\r\n"
                        "2,2026-12-15T10:07:32.483Z,CRC Error,capture-00002.bin\r\n"));
    QCOMPARE(test::fileContent(folder + QStringLiteral("/capture-00002.bin")),
             QByteArray(reinterpret_cast<const char *>(bad.data()), 1000));
    QCOMPARE(examineHistoryTarget(folder), HistoryTarget::HoldsHistory);

    // Saving a shorter history over it replaces it whole: no file of the
    // earlier one is left to be read as part of this one.
    records.erase(records.begin());
    QCOMPARE(saveHistory(folder, records).outcome, HistorySaveResult::Outcome::Saved);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"capture-00002.bin", "index.csv"}));

    // Cancelled while the captures are written: the folder is as it was.
    const QByteArray index = test::fileContent(folder + QStringLiteral("/index.csv"));
    records.push_back(makeCaptureRecord(3, 0, std::span<const uint8_t>(ok.data(), ok.size())));
    r = saveHistory(folder, records, [](size_t n) { return n < 1; });
    QCOMPARE(r.outcome, HistorySaveResult::Outcome::Cancelled);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"capture-00002.bin", "index.csv"}));
    QCOMPARE(test::fileContent(folder + QStringLiteral("/index.csv")), index);
}

// What stands in the way of a history is refused by its name before
// anything is written; a link is never followed to what it names.
void tst_Filter::historySaveRefuses_data()
{
    QTest::addColumn<QString>("in");    // what stands where: "name kind", kind: link, folder, fifo
    QTest::addColumn<QString>("target"); // the folder given, within the test's folder
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("file");

    using O = HistorySaveResult::Outcome;
    QTest::newRow("a link at a capture's name") << "run/capture-00002.bin link" << "run" << int(O::NotAFile) << "capture-00002.bin";
    QTest::newRow("a folder at index.csv") << "run/index.csv folder" << "run" << int(O::NotAFile) << "index.csv";
    QTest::newRow("a pipe at a capture's name") << "run/capture-00001.bin fifo" << "run" << int(O::NotAFile) << "capture-00001.bin";
    QTest::newRow("the target is a file") << "run file" << "run" << int(O::NotAFolder) << "";
    QTest::newRow("the target's parent is missing") << "" << "no/such" << int(O::Failed) << "";
}

void tst_Filter::historySaveRefuses()
{
    QFETCH(QString, in);
    QFETCH(QString, target);
    QFETCH(int, outcome);
    QFETCH(QString, file);

    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.bin"));
    test::writeFile(outside, "mine");
    const QStringList what = in.split(u' ');
    if (!in.isEmpty()) {
        const QString path = dir.filePath(what[0]);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray name = QFile::encodeName(path);
        if (what[1] == QLatin1String("link")) {
            // Windows has links only for the privileged; QFile::link makes a shortcut there.
            std::error_code e;
            std::filesystem::create_symlink(QFile::encodeName(outside).toStdString(), name.toStdString(), e);
            if (e)
                QSKIP("this system makes no symbolic link here");
        } else if (what[1] == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (what[1] == QLatin1String("fifo")) {
            if (!test::makeFifo(path))
                QSKIP("this system has no named pipes in its file system");
        } else {
            test::writeFile(path, "a file");
        }
    }
    const QString folder = dir.filePath(target);
    const QByteArray before = test::fileContent(folder);

    const auto d = captureOf("S A0 01 P");
    std::vector<CaptureRecord> records;
    for (qint64 n = 1; n <= 3; ++n)
        records.push_back(makeCaptureRecord(n, 0, std::span<const uint8_t>(d.data(), d.size())));
    const HistorySaveResult r = saveHistory(folder, records);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.file, file);
    QVERIFY(r.error);
    QCOMPARE(r.written, size_t(0));
    // Nothing changed: no capture, no index, no temporary file, the link's
    // target as it was.
    QCOMPARE(test::fileContent(folder), before);
    QCOMPARE(test::fileContent(outside), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(tst_Filter)
#include "tst_filter.moc"
