// SPDX-License-Identifier: MIT
#include "analysis/transactions.h"

#include <QStringList>
#include <QTest>

using namespace zel;

namespace {

// Events from a compact notation: S Start, P Stop, F "Buffer Full",
// . Nothing, HH a byte with Ack, HHn a byte with Nack.
std::vector<BusEvent> events(const QString &notation)
{
    std::vector<BusEvent> out;
    uint16_t offset = 0;
    for (const QString &token : notation.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        BusEvent e;
        e.offset = offset;
        if (token == u"S") {
            e.kind = EventKind::Start;
        } else if (token == u"P") {
            e.kind = EventKind::Stop;
        } else if (token == u"F") {
            e.kind = EventKind::BufferFull;
        } else if (token == u".") {
            e.kind = EventKind::Nothing;
        } else {
            bool ok = false;
            e.kind = EventKind::Byte;
            e.value = uint8_t(token.left(2).toUInt(&ok, 16));
            e.nack = token.endsWith(QLatin1Char('n'));
            if (!ok)
                qFatal("bad token %s", qPrintable(token));
            ++offset;
        }
        ++offset;
        out.push_back(e);
    }
    return out;
}

QString hex(uint8_t v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// One transaction as "#N S 50W 00 10 | 50R 12n P [marks]": S when it began
// with a Start, a segment's address and direction, its data, P when it
// stopped; "-" for a segment with no byte.
QString describe(const Transaction &t)
{
    QStringList segments;
    for (const Segment &s : t.segments) {
        QStringList parts;
        if (s.hasAddress)
            parts << hex(s.address()) + (s.read() ? u'R' : u'W') + (s.addressNack ? QStringLiteral("n") : QString());
        for (const BusEvent &d : s.data)
            parts << hex(d.value) + (d.nack ? QStringLiteral("n") : QString());
        segments << (parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(' ')));
    }
    QString out = u'#' + QString::number(t.number);
    if (t.started)
        out += QStringLiteral(" S");
    if (!t.standsAlone())
        out += u' ' + segments.join(QStringLiteral(" | "));
    if (t.stopped)
        out += QStringLiteral(" P");
    if (t.incomplete())
        out += QStringLiteral(" [incomplete]");
    if (t.noStop())
        out += QStringLiteral(" [no Stop]");
    if (t.noDeviceAnswered())
        out += QStringLiteral(" [no device]");
    if (t.bufferFull)
        out += QStringLiteral(" [full]");
    return out;
}

// Each event's place: transaction index "." segment index ("-" for none),
// "a" for an address byte; "-" for an event outside every transaction.
QString places(const Grouping &g)
{
    QStringList out;
    for (size_t k = 0; k < g.transactionOf.size(); ++k) {
        if (g.transactionOf[k] < 0) {
            out << QStringLiteral("-");
            continue;
        }
        QString p = QString::number(g.transactionOf[k]) + u'.'
            + (g.segmentOf[k] < 0 ? QStringLiteral("-") : QString::number(g.segmentOf[k]));
        if (g.isAddress[k])
            p += u'a';
        out << p;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class tst_Transactions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grouping_data();
    void grouping();
};

void tst_Transactions::grouping_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("transactions"); // describe() of each, " / " between
    QTest::addColumn<QString>("places");

    QTest::newRow("plain write")
        << "S A0 00 10 P" << "#1 S 50W 00 10 P" << "0.0 0.0a 0.0 0.0 0.-";
    QTest::newRow("write, repeated start, read")
        << "S A0 00 S A1 12 34 56n P" << "#1 S 50W 00 | 50R 12 34 56n P"
        << "0.0 0.0a 0.0 0.1 0.1a 0.1 0.1 0.1 0.-";
    QTest::newRow("address Nack")
        << "S A0n P S A1 12n P" << "#1 S 50Wn P [no device] / #2 S 50R 12n P"
        << "0.0 0.0a 0.- 1.0 1.0a 1.0 1.-";
    QTest::newRow("address Nack after a repeated start")
        << "S A0 00 S A3n P" << "#1 S 50W 00 | 51Rn P [no device]" << "0.0 0.0a 0.0 0.1 0.1a 0.-";
    QTest::newRow("data Nack ends a read")
        << "S A1 12 34n P" << "#1 S 50R 12 34n P" << "0.0 0.0a 0.0 0.0 0.-";
    QTest::newRow("missing Stop")
        << "S A0 00 P S A1 12" << "#1 S 50W 00 P / #2 S 50R 12 [no Stop]"
        << "0.0 0.0a 0.0 0.- 1.0 1.0a 1.0";
    QTest::newRow("Start alone at the end")
        << "S A0 P S" << "#1 S 50W P / #2 S - [no Stop]" << "0.0 0.0a 0.- 1.0";
    // The capture began mid-transfer: nothing before the first Start is an
    // address, a Stop there does not end transaction 0, and numbering
    // starts at 1 with the first Start.
    QTest::newRow("bytes before the first Start")
        << "12 34n P S A0 P" << "#0 12 34n P [incomplete] / #1 S 50W P" << "0.0 0.0 0.- 1.0 1.0a 1.-";
    QTest::newRow("bytes after a Stop before the first Start")
        << "12 P 34 S A0 P" << "#0 12 34 [incomplete] / #1 S 50W P" << "0.0 0.- 0.0 1.0 1.0a 1.-";
    QTest::newRow("no Start at all")
        << "12 34" << "#0 12 34 [incomplete] [no Stop]" << "0.0 0.0";
    QTest::newRow("Stop without Start")
        << "S A0 P P S A1 P" << "#1 S 50W P / #2 - P [incomplete] / #3 S 50R P"
        << "0.0 0.0a 0.- 1.- 2.0 2.0a 2.-";
    QTest::newRow("Stop first") << "P S A0 P" << "#0 - P [incomplete] / #1 S 50W P" << "0.- 1.0 1.0a 1.-";
    QTest::newRow("stray bytes between transactions")
        << "S A0 P 55 66n S A1 P" << "#1 S 50W P / #2 55 66n [incomplete] / #3 S 50R P"
        << "0.0 0.0a 0.- 1.0 1.0 2.0 2.0a 2.-";
    QTest::newRow("Buffer Full in the middle")
        << "S A0 00 F 10 P" << "#1 S 50W 00 10 P [full]" << "0.0 0.0a 0.0 0.- 0.0 0.-";
    QTest::newRow("Buffer Full ends the capture")
        << "S A0 00 F" << "#1 S 50W 00 [no Stop] [full]" << "0.0 0.0a 0.0 0.-";
    // The board's dump of the worked example: its Buffer Full follows the
    // Stop and is a transaction of its own, neither incomplete nor unstopped.
    QTest::newRow("Buffer Full alone")
        << "S A0 33n P F . ." << "#1 S 50W 33n P / #2 [full]" << "0.0 0.0a 0.0 0.- 1.- - -";
    QTest::newRow("Buffer Full before the first Start")
        << "F S A0 P" << "#0 [full] / #1 S 50W P" << "0.- 1.0 1.0a 1.-";
    QTest::newRow("Buffer Full, then stray bytes")
        << "S A0 P F 55" << "#1 S 50W P / #2 55 [incomplete] [no Stop] [full]" << "0.0 0.0a 0.- 1.- 1.0";
    QTest::newRow("two Starts in a row")
        << "S S A0 00 P" << "#1 S - | 50W 00 P" << "0.0 0.1 0.1a 0.1 0.-";
    QTest::newRow("Start then Stop") << "S P" << "#1 S - P" << "0.0 0.-";
    QTest::newRow("Nothing between events")
        << ". S . A0 . 00 . P ." << "#1 S 50W 00 P" << "- 0.0 - 0.0a - 0.0 - 0.- -";
    QTest::newRow("empty dump") << "" << "" << "";
    QTest::newRow("only Nothing") << ". . ." << "" << "- - -";
}

void tst_Transactions::grouping()
{
    QFETCH(QString, events);
    QFETCH(QString, transactions);
    QFETCH(QString, places);

    const std::vector<BusEvent> input = ::events(events);
    const Grouping g = groupTransactions(input);

    QStringList described;
    for (const Transaction &t : g.transactions)
        described << describe(t);
    QCOMPARE(described.join(QStringLiteral(" / ")), transactions);
    QCOMPARE(g.transactionOf.size(), input.size());
    QCOMPARE(g.segmentOf.size(), input.size());
    QCOMPARE(g.isAddress.size(), input.size());
    QCOMPARE(::places(g), places);

    // Each transaction lists exactly the events placed in it, in order.
    for (size_t t = 0; t < g.transactions.size(); ++t) {
        std::vector<size_t> placed;
        for (size_t k = 0; k < input.size(); ++k) {
            if (g.transactionOf[k] == int(t))
                placed.push_back(k);
        }
        QCOMPARE(g.transactions[t].events, placed);
    }
}

QTEST_GUILESS_MAIN(tst_Transactions)
#include "tst_transactions.moc"
