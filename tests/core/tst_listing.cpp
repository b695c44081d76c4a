// SPDX-License-Identifier: MIT
#include "analysis/listing.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace zel;

namespace {

const QString Blank = QStringLiteral("    ");
const QString Separator = QStringLiteral("      '===========================");
const QString Unsupported = QStringLiteral("  (Nieobsługiwana wartość)");

QString line(size_t j)
{
    return QString::fromLatin1(FirmwareListing[j].data(), qsizetype(FirmwareListing[j].size()));
}

bool isLabel(const QString &s)
{
    return s.endsWith(QLatin1Char(':'));
}

} // namespace

class tst_Listing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesGolden();
    void lineShapes();
    void namedLines_data();
    void namedLines();
    void pcTableShape();
    void pcTableBlocks_data();
    void pcTableBlocks();
    void trace_data();
    void trace();
    void everyTracedLine();
    void tracedListingDependsOnPcAlone();
};

void tst_Listing::matchesGolden()
{
    // The golden file is rebuilt from the bit-block template by
    // tests/data/analysis/make-fixtures.py, independently of the C++ table.
    QFile f(QStringLiteral(ZELVANOR_SOURCE_DIR "/tests/data/analysis/firmware-listing.txt"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.errorString()));
    const QList<QByteArray> golden = f.readAll().split('\n');
    QCOMPARE(golden.size(), qsizetype(ListingLines) + 1); // the last line ends in '\n'
    for (size_t j = 0; j < ListingLines; ++j) {
        const QByteArray actual(FirmwareListing[j].data(), qsizetype(FirmwareListing[j].size()));
        if (actual != golden[qsizetype(j)])
            QFAIL(qPrintable(QStringLiteral("line %1: \"%2\", expected \"%3\"")
                                 .arg(j).arg(QString::fromLatin1(actual), QString::fromLatin1(golden[qsizetype(j)]))));
    }
}

void tst_Listing::lineShapes()
{
    QCOMPARE(FirmwareListing.size(), size_t(232));
    int blanks = 0;
    QList<int> separators;
    size_t longest = 0;
    for (size_t j = 0; j < ListingLines; ++j) {
        const std::string_view s = FirmwareListing[j];
        const QByteArray where = QByteArray("line ") + QByteArray::number(qulonglong(j));
        QVERIFY2(std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; }), where.constData());
        QVERIFY2(s.size() >= 4 && s.substr(0, 4) == "    ", where.constData());
        const QString text = line(j);
        if (text == Blank) {
            ++blanks;
            continue;
        }
        QVERIFY2(!text.endsWith(QLatin1Char(' ')), where.constData());
        if (text == Separator)
            separators << int(j);
        if (s.size() > FirmwareListing[longest].size())
            longest = j;
    }
    QCOMPARE(blanks, 96);
    QCOMPARE(separators, (QList<int>{14, 30, 46, 63, 79, 95, 111, 127, 141, 156, 172, 194, 210}));
    QCOMPARE(longest, size_t(214));
    QCOMPARE(FirmwareListing[214].size(), size_t(76));
    QCOMPARE(std::count_if(FirmwareListing.begin(), FirmwareListing.end(),
                           [](std::string_view s) { return s.size() == 76; }),
             1);
}

void tst_Listing::namedLines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << "    !Label_wait_to_start:";
    QTest::newRow("4") << 4 << "    Loop";
    QTest::newRow("15") << 15 << "      !Wait_for_0_0:";
    QTest::newRow("16") << 16 << "      sbic Pind, 4";
    QTest::newRow("61") << 61 << "      bst R19, 2";
    QTest::newRow("126") << 126 << "      bld R20, 1";
    QTest::newRow("140, block 7's last") << 140 << "      In R21, PinD";
    QTest::newRow("155, block 8's last") << 155 << "      andi R19, &B00000100";
    QTest::newRow("175") << 175 << "        jmp Wait_for_0_0b";
    QTest::newRow("191") << 191 << "      lds R24, {Dane+1017}";
    QTest::newRow("214") << 214 << "    ldi R24, &B00000000" + QString(26, QLatin1Char(' ')) + "'Disable Int0, Disable Int1";
    QTest::newRow("231") << 231 << "    Loop";
}

void tst_Listing::namedLines()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(line(size_t(index)), text);
    QCOMPARE(firmwareListingLines().at(index), text);
}

void tst_Listing::pcTableShape()
{
    QCOMPARE(PcLineTable.size(), size_t(132));
    QList<int> zeroPcs;
    int previous = -1;
    for (int pc = FirstTracedPc; pc <= LastTracedPc; ++pc) {
        const int entry = PcLineTable[size_t(pc - FirstTracedPc)];
        if (entry == 0) {
            zeroPcs << pc;
            continue;
        }
        const QByteArray where = QStringLiteral("PC %1 -> line %2").arg(pc).arg(entry).toLatin1();
        QVERIFY2(entry > previous && entry < int(ListingLines), where.constData());
        previous = entry;
        const QString s = line(size_t(entry));
        QVERIFY2(s != Blank && s != Separator && !isLabel(s), where.constData());
    }
    QList<int> expectedZeros{96, 97, 98, 99, 100, 177};
    for (int pc = 195; pc <= 227; ++pc)
        expectedZeros << pc;
    QCOMPARE(zeroPcs, expectedZeros);
    QCOMPARE(132 - zeroPcs.size(), 93);
}

void tst_Listing::pcTableBlocks_data()
{
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<int>("firstPc");
    QTest::addColumn<QList<int>>("offsets");

    const QList<int> full{1, 2, 7, 8, 12, 13, 14};
    QTest::newRow("0") << 15 << 104 << full;
    QTest::newRow("1") << 31 << 111 << full;
    QTest::newRow("2") << 48 << 118 << full;
    QTest::newRow("3") << 64 << 125 << full;
    QTest::newRow("4") << 80 << 132 << full;
    QTest::newRow("5") << 96 << 139 << full;
    QTest::newRow("6") << 112 << 146 << full;
    QTest::newRow("7") << 128 << 153 << QList<int>{1, 2, 7, 8, 12};
    QTest::newRow("8") << 142 << 158 << QList<int>{1, 2, 7, 8, 12, 13};
    QTest::newRow("0b") << 173 << 169 << full;
    QTest::newRow("1b") << 195 << 180 << full;
}

void tst_Listing::pcTableBlocks()
{
    QFETCH(int, firstLine);
    QFETCH(int, firstPc);
    QFETCH(QList<int>, offsets);

    QList<int> actual;
    for (qsizetype k = 0; k < offsets.size(); ++k)
        actual << PcLineTable[size_t(firstPc + k - FirstTracedPc)] - firstLine;
    QCOMPARE(actual, offsets);
}

void tst_Listing::trace_data()
{
    QTest::addColumn<int>("pc");
    QTest::addColumn<int>("markedLine");
    QTest::addColumn<QString>("markedText");
    QTest::addColumn<QString>("caption");

    QTest::newRow("0") << 0 << -1 << QString() << "PC = 0" + Unsupported;
    QTest::newRow("95") << 95 << -1 << QString() << "PC = 95" + Unsupported;
    QTest::newRow("96") << 96 << 0 << "-->!Label_wait_to_start:" << "PC = 96";
    QTest::newRow("104") << 104 << 16 << "-->  sbic Pind, 4" << "PC = 104";
    QTest::newRow("123") << 123 << 61 << "-->  bst R19, 2" << "PC = 123";
    QTest::newRow("176") << 176 << 191 << "-->  lds R24, {Dane+1017}" << "PC = 176";
    QTest::newRow("177") << 177 << 0 << "-->!Label_wait_to_start:" << "PC = 177";
    QTest::newRow("187, longest line")
        << 187 << 214 << "-->ldi R24, &B00000000" + QString(26, QLatin1Char(' ')) + "'Disable Int0, Disable Int1"
        << "PC = 187";
    QTest::newRow("194") << 194 << 231 << "-->Loop" << "PC = 194";
    QTest::newRow("227") << 227 << 0 << "-->!Label_wait_to_start:" << "PC = 227";
    QTest::newRow("228") << 228 << -1 << QString() << "PC = 228" + Unsupported;
    QTest::newRow("65535") << 65535 << -1 << QString() << "PC = 65535" + Unsupported;
}

void tst_Listing::trace()
{
    QFETCH(int, pc);
    QFETCH(int, markedLine);
    QFETCH(QString, markedText);
    QFETCH(QString, caption);

    const ListingTrace t = traceListing(uint16_t(pc));
    QCOMPARE(t.markedLine, markedLine);
    QCOMPARE(t.markedText, markedText);
    QCOMPARE(t.caption, caption);

    QStringList expected = firmwareListingLines();
    if (markedLine >= 0)
        expected[markedLine] = markedText;
    QCOMPARE(tracedListing(uint16_t(pc)), expected);
}

void tst_Listing::everyTracedLine()
{
    // The arrow replaces four columns, so every marked line is one shorter.
    for (int pc = FirstTracedPc; pc <= LastTracedPc; ++pc) {
        const ListingTrace t = traceListing(uint16_t(pc));
        const QString s = line(size_t(PcLineTable[size_t(pc - FirstTracedPc)]));
        QCOMPARE(t.markedText, "-->" + s.mid(4));
        QCOMPARE(t.markedText.size(), s.size() - 1);
        QCOMPARE(t.caption, QStringLiteral("PC = %1").arg(pc));
    }
}

void tst_Listing::tracedListingDependsOnPcAlone()
{
    const QStringList first = tracedListing(123);
    const QStringList second = tracedListing(104);
    QCOMPARE(second.at(61), QStringLiteral("      bst R19, 2"));
    QCOMPARE(second.at(16), QStringLiteral("-->  sbic Pind, 4"));
    QCOMPARE(first.at(61), QStringLiteral("-->  bst R19, 2")); // unchanged by the later call
    QCOMPARE(tracedListing(123), first);
    QCOMPARE(tracedListing(300), firmwareListingLines());
    QCOMPARE(firmwareListingLines().at(61), QStringLiteral("      bst R19, 2"));
}

QTEST_GUILESS_MAIN(tst_Listing)
#include "tst_listing.moc"
