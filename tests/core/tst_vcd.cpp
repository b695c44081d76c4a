// SPDX-License-Identifier: MIT
#include "analysis/decoder.h"
#include "analysis/listing.h"
#include "analysis/vcd.h"
#include "buscaptures.h"

#include <QFile>
#include <QHash>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

using namespace zel;
using zel::test::captureOf;

namespace {

// The lines after one time stamp's changes.
struct Levels {
    int64_t time = 0;
    bool scl = false;
    bool sda = false;
    bool full = false;
};

// What a reader of the file sees: the header's comment and time unit, and
// the levels at every time stamp. A reading error leaves `error` set.
struct Trace {
    QString error;
    QByteArray comment;
    double secondsPerUnit = 0;
    std::vector<Levels> levels;
};

double secondsOf(const QByteArray &number, const QByteArray &unit)
{
    static const QHash<QByteArray, double> units{
        {"s", 1}, {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}, {"fs", 1e-15}};
    if (!units.contains(unit) || (number != "1" && number != "10" && number != "100"))
        return 0;
    return number.toDouble() * units.value(unit);
}

Trace failed(const QString &why)
{
    Trace t;
    t.error = why;
    return t;
}

// A small reader of the value change dump format, enough for one-bit wires.
Trace readVcd(const QByteArray &text)
{
    Trace t;
    const QList<QByteArray> tokens = text.simplified().split(' ');
    qsizetype k = 0;
    auto until = [&](const char *end) {
        QList<QByteArray> body;
        while (k < tokens.size() && tokens[k] != end)
            body << tokens[k++];
        ++k;
        return body;
    };
    QHash<QByteArray, QByteArray> names; // identifier -> signal name
    while (k < tokens.size()) {
        const QByteArray keyword = tokens[k++];
        if (keyword == "$enddefinitions") {
            until("$end");
            break;
        }
        const QList<QByteArray> body = until("$end");
        if (keyword == "$comment") {
            t.comment = body.join(' ');
        } else if (keyword == "$timescale") {
            const QByteArray joined = body.join("");
            qsizetype digits = 0;
            while (digits < joined.size() && std::isdigit(uchar(joined[digits])))
                ++digits;
            t.secondsPerUnit = secondsOf(joined.left(digits), joined.mid(digits));
        } else if (keyword == "$var") {
            if (body.size() != 4 || body[0] != "wire" || body[1] != "1")
                return failed(QStringLiteral("unexpected $var %1").arg(QString::fromLatin1(body.join(' '))));
            names.insert(body[2], body[3]);
        } else if (keyword != "$scope" && keyword != "$upscope" && keyword != "$version" && keyword != "$date") {
            return failed(QStringLiteral("unknown header keyword %1").arg(QString::fromLatin1(keyword)));
        }
    }
    if (t.secondsPerUnit == 0)
        return failed(QStringLiteral("no valid $timescale"));
    QHash<QByteArray, char> values;
    for (const QByteArray &name : {QByteArray("scl"), QByteArray("sda"), QByteArray("buffer_full")}) {
        if (names.key(name).isEmpty())
            return failed(QStringLiteral("no signal %1").arg(QString::fromLatin1(name)));
    }
    auto level = [&](const char *name) { return values.value(names.key(name), 'x') == '1'; };

    int64_t time = -1;
    QList<QByteArray> changed;
    auto close = [&]() -> QString {
        if (time < 0)
            return {};
        // Apart from the initial values, an edge of one line at the same
        // instant as an edge of the other is neither a bit nor a condition.
        if (!t.levels.empty() && changed.contains("scl") && changed.contains("sda"))
            return QStringLiteral("scl and sda change together at %1").arg(time);
        t.levels.push_back({time, level("scl"), level("sda"), level("buffer_full")});
        changed.clear();
        return {};
    };
    for (; k < tokens.size(); ++k) {
        const QByteArray &token = tokens[k];
        if (token == "$dumpvars" || token == "$end")
            continue;
        if (token.startsWith('#')) {
            bool ok = false;
            const int64_t next = token.mid(1).toLongLong(&ok);
            if (!ok || next <= time)
                return failed(QStringLiteral("time stamp %1 after %2").arg(QString::fromLatin1(token)).arg(time));
            if (const QString e = close(); !e.isEmpty())
                return failed(e);
            time = next;
            continue;
        }
        const QByteArray id = token.mid(1);
        if (time < 0 || (token[0] != '0' && token[0] != '1') || !names.contains(id))
            return failed(QStringLiteral("unexpected %1").arg(QString::fromLatin1(token)));
        values[id] = token[0];
        changed << names.value(id);
    }
    if (const QString e = close(); !e.isEmpty())
        return failed(e);
    if (t.levels.empty() || t.levels.front().time != 0)
        return failed(QStringLiteral("no levels at time 0"));
    return t;
}

// The bus conditions an I2C receiver finds in the levels: S (Start), Sr
// (a Start while a transfer is open, no Stop since the last Start), P
// (Stop), HH or HHn (eight bits and the acknowledge bit, taken at the
// rising edges of SCL), F (buffer_full rises). Clock pulses left over when
// a condition or the end comes show as ?N; one is allowed before a
// condition, since a repeated Start or a Stop needs SCL to rise first,
// but none right after a Start, where a receiver would take any pulse for
// the first bit of an address.
QStringList busConditions(const std::vector<Levels> &levels)
{
    QStringList out;
    const Levels &first = levels.front();
    if (!first.scl || !first.sda || first.full)
        out << QStringLiteral("not idle at time 0");
    bool open = false;
    bool afterStart = false;
    QList<bool> bits;
    for (size_t k = 1; k < levels.size(); ++k) {
        const Levels &was = levels[k - 1];
        const Levels &now = levels[k];
        if (now.full && !was.full)
            out << QStringLiteral("F");
        if (now.scl && !was.scl) {
            bits << now.sda;
            if (bits.size() == 9) {
                int value = 0;
                for (int b = 0; b < 8; ++b)
                    value = value << 1 | int(bits[b]);
                out << QString::asprintf("%02X", value) + (bits[8] ? QStringLiteral("n") : QString());
                bits.clear();
                afterStart = false;
            }
        } else if (now.sda != was.sda && now.scl) {
            if (bits.size() > (afterStart ? 0 : 1))
                out << QStringLiteral("?%1").arg(bits.size());
            bits.clear();
            afterStart = !now.sda;
            if (!now.sda) {
                out << (open ? QStringLiteral("Sr") : QStringLiteral("S"));
                open = true;
            } else {
                out << QStringLiteral("P");
                open = false;
            }
        }
    }
    if (!bits.isEmpty())
        out << QStringLiteral("?%1").arg(bits.size());
    return out;
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class tst_Vcd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busRules_data();
    void busRules();
    void recordsWithoutBusActivity();
    void timing_data();
    void timing();
    void rateOutOfRange_data();
    void rateOutOfRange();
    void header_data();
    void header();
    void golden();
};

void tst_Vcd::busRules_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QStringList>("conditions");

    QTest::newRow("plain write") << QByteArray("S A0 10 5A P") << words("S A0 10 5A P");
    QTest::newRow("every bit value") << QByteArray("S 00 FF 01 80 55 AAn P") << words("S 00 FF 01 80 55 AAn P");
    QTest::newRow("repeated start") << QByteArray("S A0 10 S A1 48 65n P") << words("S A0 10 Sr A1 48 65n P");
    // A repeated start after a Nack: SDA is already high when SCL falls.
    QTest::newRow("repeated start after nack") << QByteArray("S A0 10n S A1 P") << words("S A0 10n Sr A1 P");
    QTest::newRow("address nack") << QByteArray("S A0n P") << words("S A0n P");
    QTest::newRow("start then stop") << QByteArray("S P S P") << words("S P S P");
    // No clock pulse may follow a Start before its address. SDA can only
    // rise again while SCL is high, which the bus reads as a Stop.
    QTest::newRow("start then start") << QByteArray("S S A1 P") << words("S P S A1 P");
    QTest::newRow("start, start, stop") << QByteArray("S S P S 90 P") << words("S P S P S 90 P");
    QTest::newRow("missing stop") << QByteArray("S A0 10 S A0 20") << words("S A0 10 Sr A0 20");
    QTest::newRow("stop then start") << QByteArray("S 90 P S 91 19n P") << words("S 90 P S 91 19n P");
    // The capture began mid-transfer: its first bytes go out as they are.
    QTest::newRow("bytes before first start") << QByteArray("48 65n S A0 P") << words("48 65n S A0 P");
    QTest::newRow("bytes, stop, start") << QByteArray("48 P S A0 P") << words("48 P S A0 P");
    QTest::newRow("stop alone") << QByteArray("P") << words("P");
    QTest::newRow("stop after stop") << QByteArray("S A0 P P S A1 P") << words("S A0 P P S A1 P");
    QTest::newRow("bytes after stop") << QByteArray("S A0 P 33 S A1 P") << words("S A0 P 33 S A1 P");
    QTest::newRow("buffer full inside") << QByteArray("S A0 F 10 P") << words("S A0 F 10 P");
    QTest::newRow("buffer full twice") << QByteArray("F S A0 P F F") << words("F S A0 P F F");
    QTest::newRow("no events") << QByteArray("") << QStringList{};
    QTest::newRow("full event area") << QByteArray("S A0 " + QByteArray("5A ").repeated(507) + "P F")
                                     << words(QByteArray("S A0 " + QByteArray("5A ").repeated(507) + "P F").constData());
}

void tst_Vcd::busRules()
{
    QFETCH(QByteArray, events);
    QFETCH(QStringList, conditions);

    const Trace t = readVcd(renderVcd(captureOf(events), 100000));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(busConditions(t.levels), conditions);
}

void tst_Vcd::recordsWithoutBusActivity()
{
    // "Nothing" records and kinds without a line take no bus time at all.
    const QByteArray plain = renderVcd(captureOf("S A0 10 S A1 48n P F"), 100000);
    const QByteArray noisy = renderVcd(captureOf("- ? S - A0 ? 10 - - S A1 ? 48n - P ? F - ?"), 100000);
    QCOMPARE(noisy, plain);
}

void tst_Vcd::timing_data()
{
    QTest::addColumn<uint>("rate");

    QTest::newRow("lowest") << uint(VcdMinBusRate);
    QTest::newRow("standard mode") << 100000u;
    QTest::newRow("fast mode") << 400000u;
    QTest::newRow("high speed") << 3400000u; // a quarter period is no whole number of units
    QTest::newRow("highest") << uint(VcdMaxBusRate);
}

void tst_Vcd::timing()
{
    QFETCH(uint, rate);

    const Trace t = readVcd(renderVcd(captureOf("S A5 5A P S 3C P"), rate));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(busConditions(t.levels), words("S A5 5A P S 3C P"));

    // One SCL period per bit, to the unit; a unit fine enough that a
    // quarter period spans several, but not so fine that a viewer must
    // hold thousands of samples per bit.
    const double period = 1.0 / rate / t.secondsPerUnit;
    QVERIFY2(period >= 40 && period <= 400, qPrintable(QStringLiteral("%1 units per period").arg(period)));

    std::vector<int64_t> rises, falls;
    for (size_t k = 1; k < t.levels.size(); ++k) {
        if (t.levels[k].scl != t.levels[k - 1].scl)
            (t.levels[k].scl ? rises : falls).push_back(t.levels[k].time);
    }
    // The first byte's nine clock pulses: each rise a period after the last,
    // high for half a period.
    QVERIFY(rises.size() >= 18 && falls.size() >= 19);
    for (size_t bit = 0; bit < 18; ++bit) {
        if (bit != 0)
            QVERIFY2(std::abs(double(rises[bit] - rises[bit - 1]) - period) <= 1,
                     qPrintable(QStringLiteral("bit %1").arg(bit)));
        QVERIFY2(std::abs(double(falls[bit + 1] - rises[bit]) - period / 2) <= 1,
                 qPrintable(QStringLiteral("bit %1").arg(bit)));
    }
}

void tst_Vcd::rateOutOfRange_data()
{
    QTest::addColumn<uint>("rate");
    QTest::newRow("zero") << 0u;
    QTest::newRow("above the fastest mode") << uint(VcdMaxBusRate + 1);
    QTest::newRow("largest") << 0xFFFFFFFFu;
}

void tst_Vcd::rateOutOfRange()
{
    QFETCH(uint, rate);
    QVERIFY(renderVcd(captureOf("S A0 P"), rate).isEmpty());
}

void tst_Vcd::header_data()
{
    QTest::addColumn<uint>("pc");
    QTest::addColumn<bool>("checksumOk");

    QTest::newRow("traced, CRC Ok") << 123u << true;
    QTest::newRow("outside the listing, CRC Error") << 65535u << false;
}

void tst_Vcd::header()
{
    QFETCH(uint, pc);
    QFETCH(bool, checksumOk);

    const test::Dump d = captureOf("S A0 P", uint16_t(pc), {7, 0, 255}, checksumOk);
    const Trace t = readVcd(renderVcd(d, 100000));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));

    const DecodedDump decoded = decodeDump(d);
    const QString comment = QString::fromUtf8(t.comment);
    QVERIFY2(comment.contains(u"not measured"), qPrintable(comment));
    for (const QString &text : {traceListing(decoded.devicePC).caption, decoded.r19, decoded.r20, decoded.r21,
                                decoded.verdict}) {
        // The reader joins the comment's words with single blanks.
        QVERIFY2(comment.contains(text.simplified()), qPrintable(text + QStringLiteral(" in: ") + comment));
    }
}

void tst_Vcd::golden()
{
    // Start, A0 Ack, 33 Nack, Stop, "Buffer Full", then "Nothing"; PC 123.
    const test::Dump d = captureOf("S A0 33n P F", 123, {0x12, 0xA0, 0x04});
    QFile f(QStringLiteral(ZELVANOR_SOURCE_DIR "/tests/data/vcd/start-byte-nack-stop-full.vcd"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QList<QByteArray> expected = f.readAll().split('\n');
    const QList<QByteArray> actual = renderVcd(d, 100000).split('\n');
    for (qsizetype k = 0; k < std::min(expected.size(), actual.size()); ++k)
        QVERIFY2(actual[k] == expected[k], qPrintable(QStringLiteral("line %1: \"%2\", expected \"%3\"")
                                                         .arg(k + 1)
                                                         .arg(QString::fromUtf8(actual[k]), QString::fromUtf8(expected[k]))));
    QCOMPARE(actual.size(), expected.size());
}

QTEST_GUILESS_MAIN(tst_Vcd)
#include "tst_vcd.moc"
