// SPDX-License-Identifier: MIT
#include "analysis/formats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <array>
#include <cstring>

using namespace zel;

namespace {

const QString Formats = QStringLiteral(ZELVANOR_SOURCE_DIR "/tests/data/formats/");

// A fixture by name: "silent" is a board that sent nothing.
std::array<uint8_t, dump::Size> fixture(const QString &name)
{
    std::array<uint8_t, dump::Size> bytes{};
    if (name == u"silent")
        return bytes;
    const QString path = name == u"device-dump"
        ? QStringLiteral(ZELVANOR_SOURCE_DIR "/tests/data/analysis/device-dump.bin")
        : Formats + name + QStringLiteral(".bin");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s: %s", qPrintable(path), qPrintable(f.errorString()));
    const QByteArray data = f.readAll();
    std::memcpy(bytes.data(), data.constData(), std::min(size_t(data.size()), bytes.size()));
    return bytes;
}

QString hexOrEmpty(const QJsonValue &v)
{
    if (v.isUndefined())
        return QString();
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v.toInt(), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class tst_Formats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void golden_data();
    void golden();
    void csvAgreesWithJson_data();
    void csvAgreesWithJson();
    void jsonSchema();
};

void tst_Formats::golden_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("golden");

    for (const char *name : {"device-dump", "bus-mix", "silent"}) {
        const QString n = QString::fromLatin1(name);
        QTest::addRow("%s transactions", name) << n << "transactions" << false << n + ".transactions.txt";
        QTest::addRow("%s csv", name) << n << "csv" << false << n + ".csv";
        QTest::addRow("%s json", name) << n << "json" << false << n + ".json";
    }
    QTest::newRow("device-dump csv, all") << "device-dump" << "csv" << true << "device-dump-all.csv";
}

void tst_Formats::golden()
{
    QFETCH(QString, fixture);
    QFETCH(QString, format);
    QFETCH(bool, all);
    QFETCH(QString, golden);

    RenderOptions options;
    options.all = all;
    const QByteArray out = renderDump(*outputFormatFromName(format), ::fixture(fixture), options);
    // The same bytes render the same way every time.
    QCOMPARE(renderDump(*outputFormatFromName(format), ::fixture(fixture), options), out);

    QFile f(Formats + golden);
    if (qEnvironmentVariableIsSet("ZELVANOR_WRITE_GOLDEN")) {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(out), out.size());
        return;
    }
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    QCOMPARE(out, f.readAll());
}

void tst_Formats::csvAgreesWithJson_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("rows"); // events, header excluded

    QTest::newRow("device-dump") << "device-dump" << false << 5;
    QTest::newRow("device-dump, all") << "device-dump" << true << 1018;
    QTest::newRow("bus-mix") << "bus-mix" << false << 26;
    QTest::newRow("bus-mix, all") << "bus-mix" << true << 26 + 978;
    QTest::newRow("silent") << "silent" << false << 0;
    QTest::newRow("silent, all") << "silent" << true << 1020;
}

// The CSV and the JSON events carry the same facts; the JSON parses, and
// each CSV row has exactly the header's seven cells.
void tst_Formats::csvAgreesWithJson()
{
    QFETCH(QString, fixture);
    QFETCH(bool, all);
    QFETCH(int, rows);

    RenderOptions options;
    options.all = all;
    const auto bytes = ::fixture(fixture);
    // Every line ends in CRLF and no field is quoted, so rows and cells
    // split plainly.
    const QByteArray text = renderDump(OutputFormat::Csv, bytes, options);
    QVERIFY(text.endsWith("\r\n"));
    QVERIFY(!text.contains('"'));
    QList<QByteArray> csv = text.split('\n');
    csv.removeLast();
    for (QByteArray &row : csv) {
        QVERIFY(row.endsWith('\r'));
        row.chop(1);
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(renderDump(OutputFormat::Json, bytes, options), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);

    QCOMPARE(csv.first(), QByteArray("offset,event,value,ack,transaction,address,direction"));
    const QJsonArray events = json.object().value(QLatin1String("events")).toArray();
    QCOMPARE(csv.size() - 1, rows);
    QCOMPARE(events.size(), rows);
    for (int k = 0; k < rows; ++k) {
        const QList<QByteArray> cells = csv.at(k + 1).split(',');
        QCOMPARE(cells.size(), 7);
        const QJsonObject e = events.at(k).toObject();
        const QJsonValue transaction = e.value(QLatin1String("transaction"));
        const QStringList fromJson{
            QString::number(e.value(QLatin1String("offset")).toInt()),
            e.value(QLatin1String("event")).toString(),
            hexOrEmpty(e.value(QLatin1String("value"))),
            e.value(QLatin1String("ack")).toString(),
            transaction.isUndefined() ? QString() : QString::number(transaction.toInt()),
            hexOrEmpty(e.value(QLatin1String("address"))),
            e.value(QLatin1String("direction")).toString(),
        };
        QCOMPARE(QString::fromLatin1(csv.at(k + 1)), fromJson.join(QLatin1Char(',')));
    }
}

// Keys and types as the README documents them.
void tst_Formats::jsonSchema()
{
    const QJsonObject o = QJsonDocument::fromJson(renderDump(OutputFormat::Json, ::fixture(QStringLiteral("device-dump")))).object();
    QCOMPARE(o.keys(), (QStringList{"checksum", "events", "listingLine", "programCounter", "r19", "r20", "r21",
                                    "transactions", "verdict"}));
    QCOMPARE(o.value(QLatin1String("programCounter")).toInt(), 123);
    QCOMPARE(o.value(QLatin1String("listingLine")).toObject().value(QLatin1String("index")).toInt(), 61);
    QCOMPARE(o.value(QLatin1String("listingLine")).toObject().value(QLatin1String("text")).toString(),
             QStringLiteral("      bst R19, 2"));
    QCOMPARE(o.value(QLatin1String("r20")).toInt(), 160);
    QCOMPARE(o.value(QLatin1String("checksum")).toObject().value(QLatin1String("expected")).toInt(), 0x66);
    QCOMPARE(o.value(QLatin1String("verdict")).toString(), QStringLiteral("CRC Ok"));
    const QJsonObject t = o.value(QLatin1String("transactions")).toArray().first().toObject();
    QCOMPARE(t.keys(), (QStringList{"bufferFull", "incomplete", "noDeviceAnswered", "noStop", "number", "offsets",
                                    "segments", "started", "stopped"}));
    const QJsonObject s = t.value(QLatin1String("segments")).toArray().first().toObject();
    QCOMPARE(s.keys(), (QStringList{"address", "addressAck", "data", "direction"}));

    // A program counter outside the table marks no line.
    const QJsonObject mix = QJsonDocument::fromJson(renderDump(OutputFormat::Json, ::fixture(QStringLiteral("bus-mix")))).object();
    QVERIFY(mix.value(QLatin1String("listingLine")).isNull());
    QCOMPARE(mix.value(QLatin1String("verdict")).toString(), QStringLiteral("CRC Error"));
}

QTEST_GUILESS_MAIN(tst_Formats)
#include "tst_formats.moc"
