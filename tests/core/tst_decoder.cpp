// SPDX-License-Identifier: MIT
#include "analysis/decoder.h"

#include <QTest>

#include <array>

using namespace zel;

namespace {

using Dump = std::array<uint8_t, dump::Size>;

// A dump whose every offset not given below holds `fill`.
Dump dumpOf(std::initializer_list<std::pair<size_t, uint8_t>> bytes, uint8_t fill = 0)
{
    // The array starts uninitialised, so fill() must cover every offset before the listed pairs
    // overwrite theirs; a later pair for the same offset wins.
    Dump d;
    d.fill(fill);
    for (const auto &[offset, value] : bytes)
        d[offset] = value;
    return d;
}

// Copies a reply of any length from offset 0, drops anything past dump::Size and leaves every
// other offset 0, so an empty prefix yields the all-zero dump.
Dump dumpFrom(const QByteArray &prefix)
{
    Dump d{};
    for (qsizetype k = 0; k < prefix.size() && size_t(k) < d.size(); ++k)
        d[size_t(k)] = uint8_t(prefix[k]);
    return d;
}

} // namespace

// Each slot hands decodeDump a whole dump and checks the event lines, program counter, register
// strings and checksum verdict it returns; each *_data slot supplies rows that its partner reads
// with QFETCH.
class tst_Decoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void records_data();
    void records();
    void everyByteText();
    void wholeDeviceDump();
    void nothingReceived();
    void fields_data();
    void fields();
    void checksum_data();
    void checksum();
    void shortReply();
    void recordAtLastEventOffset();
    void recordEndingTheEventArea();
    void kindsWithoutLine_data();
    void kindsWithoutLine();
    void onlyByteRecords();
    void recordsAfterBufferFull();
};

void tst_Decoder::records_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("lines");

    // The rest of the event area holds 0x30, a kind without a line, so the
    // record's own line is the whole list.
    QTest::newRow("nack") << QByteArray("\x44\xA0", 2) << QStringList{"I2C &HA0 Nack"};
    // The data byte's own bit 0 is dropped and the flag's bit 0 (set in 0x41) takes its place, so
    // 0x91 comes back unchanged.
    QTest::newRow("bit 0 from flag") << QByteArray("\x41\x91", 2) << QStringList{"I2C &H91 Ack"};
    // 0x07 loses bit 0 to become 0x06, the flag's bit 0 is clear, and the text pads to two hex
    // digits.
    QTest::newRow("data bit 0 ignored, leading zero")
        << QByteArray("\x40\x07", 2) << QStringList{"I2C &H06 Ack"};
    // Only bit 2 (Nack) and bit 0 of 0x4B count: bit 2 is clear and bit 0 is set, giving value
    // 0x01 with Ack.
    QTest::newRow("flag bits 1 and 3 ignored") << QByteArray("\x4B\x00", 2) << QStringList{"I2C &H01 Ack"};
    QTest::newRow("all ones") << QByteArray("\x45\xFF", 2) << QStringList{"I2C &HFF Nack"};
    // 0x10 as a data byte must not also show as "I2C Start".
    QTest::newRow("data byte is not a record") << QByteArray("\x40\x10", 2) << QStringList{"I2C &H10 Ack"};
    // Only the high nibble picks the kind, so 0x1F still reads as a start.
    QTest::newRow("start, low nibble ignored") << QByteArray("\x1F") << QStringList{"I2C Start"};
    QTest::newRow("stop") << QByteArray("\x2A") << QStringList{"I2C Stop"};
    QTest::newRow("buffer full") << QByteArray("\x80") << QStringList{"Buffer Full"};
    QTest::newRow("nothing, low nibble ignored") << QByteArray("\x0C") << QStringList{"Nothing"};
    // Kind 3 gives no line, and neither does the 0x30 fill, so nothing at all is listed.
    QTest::newRow("kind without a line") << QByteArray("\x37") << QStringList{};
    // Trace: 0x10 start; 0x41 takes 0xA0 as its data byte and adds bit 0 to give 0xA1 Ack; 0x20
    // stop; 0x05 Nothing; the 0x30 fill adds no lines.
    QTest::newRow("in order") << QByteArray("\x10\x41\xA0\x20\x05", 5)
                              << QStringList{"I2C Start", "I2C &HA1 Ack", "I2C Stop", "Nothing"};
}

void tst_Decoder::records()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, lines);

    // Offsets past the event area also hold 0x30, but they are read only as fields, never as
    // events.
    Dump d = dumpOf({}, 0x30);
    for (qsizetype k = 0; k < record.size(); ++k)
        d[size_t(k)] = uint8_t(record[k]);
    QCOMPARE(decodeDump(d).events, lines);
}

void tst_Decoder::everyByteText()
{
    // Covers all 512 value and Ack/Nack pairs; the 0xF0 fill is a kind without a line, so each
    // dump yields exactly one line.
    for (int value = 0; value < 256; ++value) {
        for (bool nack : {false, true}) {
            // The value's bit 0 travels in the flag byte, bits 7..1 in the data byte.
            const uint8_t flag = uint8_t(0x40 | (nack ? 0x04 : 0) | (value & 1));
            const Dump d = dumpOf({{0, flag}, {1, uint8_t(value | 1)}}, 0xF0);
            const QString expected = QString::asprintf("I2C &H%02X %s", value, nack ? "Nack" : "Ack");
            QCOMPARE(decodeDump(d).events, QStringList{expected});
        }
    }
}

void tst_Decoder::wholeDeviceDump()
{
    // Offsets 0..6 hold five records, 1020..1024 the program counter and registers, and 1025 the
    // checksum byte.
    const Dump d = dumpOf({{0, 0x10}, {1, 0x40}, {2, 0xA0}, {3, 0x45}, {4, 0x33}, {5, 0x20}, {6, 0x80},
                           {1021, 0x7B}, {1022, 0x12}, {1023, 0xA0}, {1024, 0x04}, {1025, 0x66}});
    const DecodedDump r = decodeDump(d);

    QStringList expected{"I2C Start", "I2C &HA0 Ack", "I2C &H33 Nack", "I2C Stop", "Buffer Full"};
    // Offsets 7..1019 stay 0, and each is one Nothing: 1013 lines.
    for (int k = 0; k < 1013; ++k)
        expected << QStringLiteral("Nothing");
    // Five record lines plus 1013 Nothing lines gives 1018.
    QCOMPARE(r.events.size(), 1018);
    QCOMPARE(r.events, expected);
    // The high byte at 1020 is 0 and the low byte 0x7B gives 123.
    QCOMPARE(r.devicePC, uint16_t(123));
    QCOMPARE(r.r19, QStringLiteral("R19 = 18"));
    QCOMPARE(r.r20, QStringLiteral("R20 = 160"));
    QCOMPARE(r.r21, QStringLiteral("R21 = 4"));
    // Bytes 0..1024 sum to 825; adding 45 gives 870, and 870 mod 256 = 102 = 0x66, the byte at
    // 1025.
    QVERIFY(r.crcOk);
    QCOMPARE(r.verdict, QStringLiteral("CRC Ok"));
    QCOMPARE(r.verdictColour, (Rgb{0, 200, 0}));
}

void tst_Decoder::nothingReceived()
{
    // With every byte 0, each event offset reads as Nothing, and the sum 45 cannot match the
    // checksum byte 0.
    const DecodedDump r = decodeDump(Dump{});
    QCOMPARE(r.events, QStringList(1020, QStringLiteral("Nothing")));
    QCOMPARE(r.devicePC, uint16_t(0));
    QCOMPARE(r.r19, QStringLiteral("R19 = 0"));
    QCOMPARE(r.r20, QStringLiteral("R20 = 0"));
    QCOMPARE(r.r21, QStringLiteral("R21 = 0"));
    QVERIFY(!r.crcOk);
    QCOMPARE(r.verdict, QStringLiteral("CRC Error"));
    QCOMPARE(r.verdictColour, (Rgb{255, 0, 0}));
}

void tst_Decoder::fields_data()
{
    QTest::addColumn<QByteArray>("tail"); // offsets 1020..1024
    QTest::addColumn<int>("pc");
    QTest::addColumn<QStringList>("registers");

    // 0x01 at 1020 and 0x02 at 1021 combine as 0x0102 = 258.
    QTest::newRow("high byte first") << QByteArray("\x01\x02\x00\x00\x00", 5) << 258
                                     << QStringList{"R19 = 0", "R20 = 0", "R21 = 0"};
    QTest::newRow("largest") << QByteArray("\xFF\xFF\xFF\xFF\xFF", 5) << 65535
                             << QStringList{"R19 = 255", "R20 = 255", "R21 = 255"};
    // The program counter 0x00E3 is 227, and the registers print as plain decimal.
    QTest::newRow("no leading zeros") << QByteArray("\x00\xE3\x09\x0A\x63", 5) << 227
                                      << QStringList{"R19 = 9", "R20 = 10", "R21 = 99"};
}

void tst_Decoder::fields()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, pc);
    QFETCH(QStringList, registers);

    // The tail starts at dump::PcHigh, and every other byte is 0.
    Dump d{};
    for (qsizetype k = 0; k < tail.size(); ++k)
        d[dump::PcHigh + size_t(k)] = uint8_t(tail[k]);
    const DecodedDump r = decodeDump(d);
    QCOMPARE(int(r.devicePC), pc);
    QCOMPARE((QStringList{r.r19, r.r20, r.r21}), registers);
}

void tst_Decoder::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the rest of the dump is 0
    QTest::addColumn<bool>("ok");

    // An empty prefix gives the all-zero dump: the sum 45 is compared with a checksum byte of 0.
    QTest::newRow("all zero") << QByteArray() << false;
    QTest::newRow("1025 zeros and 0x2D") << QByteArray(1025, 0).append('\x2D') << true;
    // 45 + 211 = 256: the sum wraps to a checksum byte of 0.
    QTest::newRow("wraps to 0") << QByteArray(1, '\xD3') << true;
    // The sum still wraps to 0, so a checksum byte of 1 fails.
    QTest::newRow("wraps, byte 1") << QByteArray(1, '\xD3') + QByteArray(1024, 0) + QByteArray(1, 1) << false;
    // The program counter and the registers are summed too.
    QTest::newRow("tail counted") << QByteArray(1020, 0) + QByteArray("\x01\x02\x03\x04\x05\x3C", 6) << true;
    // 0x2D is what the sum would be if offsets 1020..1024 were skipped; counting 1+2+3+4+5 needs
    // 0x3C instead.
    QTest::newRow("tail ignored would match")
        << QByteArray(1020, 0) + QByteArray("\x01\x02\x03\x04\x05\x2D", 6) << false;
    // The checksum byte does not sum itself: 0x2D + 0x10 = 0x3D.
    QTest::newRow("checksum byte not summed") << QByteArray(1, 0x10) + QByteArray(1024, 0) + QByteArray(1, 0x3D)
                                             << true;
}

void tst_Decoder::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);

    const DecodedDump r = decodeDump(dumpFrom(bytes));
    QCOMPARE(r.crcOk, ok);
    QCOMPARE(r.verdict, ok ? QStringLiteral("CRC Ok") : QStringLiteral("CRC Error"));
    // The verdict text and colour must follow crcOk in both directions.
    QCOMPARE(r.verdictColour, ok ? VerdictOkColour : VerdictErrorColour);
}

void tst_Decoder::shortReply()
{
    // 1020 bytes arrived: the event area only. The pair of bytes sums to 211,
    // so 0x2D plus the sum is 0 and the zero checksum byte matches.
    QByteArray reply(1020, 0x30);
    reply[0] = 0x10;
    // The byte is chosen so that 45 plus all event bytes wraps to 0 mod 256; offsets 1020..1025
    // stay zero through dumpFrom.
    reply[1019] = char(0xD3 - 0x10 - 0x30 * 1018);
    const Dump d = dumpFrom(reply);
    // Checks the arithmetic itself, so a miscomputed byte fails here rather than showing up as a
    // crcOk failure.
    QCOMPARE(uint8_t(45 + 0x10 + 0x30 * 1018 + uint8_t(reply[1019])), uint8_t(0));

    const DecodedDump r = decodeDump(d);
    QCOMPARE(r.events.first(), QStringLiteral("I2C Start"));
    // Fields that were never sent read as 0.
    QCOMPARE(r.devicePC, uint16_t(0));
    QCOMPARE(r.r21, QStringLiteral("R21 = 0"));
    QVERIFY(r.crcOk);
}

void tst_Decoder::recordAtLastEventOffset()
{
    // The record's data byte is the program counter's high byte.
    const Dump d = dumpOf({{1019, 0x44}, {1020, 0x01}, {1021, 0x02}});
    // Flag 0x44 at 1019 takes its data byte from offset 1020 (0x01); bit 0 is dropped and the
    // flag's bit 0 is clear, so the line is &H00 Nack, while the same byte still acts as the PC
    // high byte: 0x0102 = 258.
    const DecodedDump r = decodeDump(d);
    // Offsets 0..1018 give 1019 Nothing lines, plus the record.
    QCOMPARE(r.events.size(), 1020);
    QCOMPARE(r.events.last(), QStringLiteral("I2C &H00 Nack"));
    QCOMPARE(r.events.at(1018), QStringLiteral("Nothing"));
    QCOMPARE(r.devicePC, uint16_t(258));
}

void tst_Decoder::recordEndingTheEventArea()
{
    // 0x10 at 1019 is the data byte of the record at 1018, not a start.
    const Dump d = dumpOf({{1018, 0x41}, {1019, 0x10}, {1020, 0x00}, {1021, 0x60}});
    const DecodedDump r = decodeDump(d);
    // 1018 Nothing lines plus the record; the flag's bit 0 turns data 0x10 into 0x11.
    QCOMPARE(r.events.size(), 1019);
    QCOMPARE(r.events.last(), QStringLiteral("I2C &H11 Ack"));
    // 0x00 and 0x60 give 96.
    QCOMPARE(r.devicePC, uint16_t(96));
}

void tst_Decoder::kindsWithoutLine_data()
{
    QTest::addColumn<QByteArray>("area");

    QTest::newRow("0x30") << QByteArray(1020, 0x30);
    QTest::newRow("0xFF") << QByteArray(1020, char(0xFF));
    QByteArray mixed;
    for (int k = 0; k < 1020; ++k)
        mixed += char(QByteArray("\x3\x5\x6\x7\x9\xA\xB\xC\xD\xE\xF", 11)[k % 11] << 4 | (k & 0xF));
    QTest::newRow("every kind without a line") << mixed;
}

void tst_Decoder::kindsWithoutLine()
{
    QFETCH(QByteArray, area);
    QVERIFY(decodeDump(dumpFrom(area)).events.isEmpty());
}

void tst_Decoder::onlyByteRecords()
{
    QByteArray area;
    QStringList expected;
    // 510 two-byte records fill all 1020 offsets, so any slip in step would misread a data byte as
    // a flag. For example, k = 1 gives value 37 = 0x25 from flag 0x41 and data 0x24, with Ack
    // since 1 % 3 is not 0.
    for (int k = 0; k < 510; ++k) {
        const int value = (k * 37) & 0xFF;
        const bool nack = k % 3 == 0;
        area += char(0x40 | (nack ? 0x04 : 0) | (value & 1));
        area += char(value & 0xFE);
        expected << QString::asprintf("I2C &H%02X %s", value, nack ? "Nack" : "Ack");
    }
    QCOMPARE(decodeDump(dumpFrom(area)).events, expected);
}

void tst_Decoder::recordsAfterBufferFull()
{
    // Trace: start, full, start, 0x45 with 0x52 giving 0x53 Nack, stop, full; the 1013 bytes of
    // 0x3F add nothing. A Buffer Full record does not end decoding.
    const Dump d = dumpFrom(QByteArray("\x10\x80\x10\x45\x52\x20\x80", 7) + QByteArray(1013, 0x3F));
    QCOMPARE(decodeDump(d).events, (QStringList{"I2C Start", "Buffer Full", "I2C Start", "I2C &H53 Nack",
                                                "I2C Stop", "Buffer Full"}));
}

// Supplies main with a QCoreApplication, which runs every private slot in the order they are
// declared.
QTEST_GUILESS_MAIN(tst_Decoder)
#include "tst_decoder.moc"
