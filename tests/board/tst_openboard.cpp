// SPDX-License-Identifier: MIT
// The open board's firmware on a simulated ATmega328P: scenarios played on
// the bus at 100 and 400 kHz and at Fast-mode minimum timing come back in
// the dump exactly as the simulated board builds them.

#include "openboard.h"

#include "analysis/decoder.h"
#include "analysis/dump.h"
#include "analysis/events.h"
#include "analysis/openboard.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace zel;
using namespace zel::openboard;
using Kind = sim::BusEvent::Kind;

namespace {

constexpr uint8_t CmdStart = 0x55;
constexpr uint8_t CmdGetI2C = 0x17;
constexpr uint16_t UCSR0A = 0xC0, UCSR0C = 0xC2, UBRR0L = 0xC4, UBRR0H = 0xC5;
constexpr double Window = 0.200; // the firmware's capture window after Start

sim::BusEvent start() { return {Kind::Start, 0, false}; }
sim::BusEvent stop() { return {Kind::Stop, 0, false}; }
sim::BusEvent byte(uint8_t v, bool nack = false) { return {Kind::Byte, v, nack}; }

QString scenarioText(const std::vector<sim::BusEvent> &events)
{
    QString text;
    for (const sim::BusEvent &e : events) {
        switch (e.kind) {
        case Kind::Start: text += QStringLiteral("start\n"); break;
        case Kind::Stop: text += QStringLiteral("stop\n"); break;
        case Kind::BufferFull: text += QStringLiteral("full\n"); break;
        case Kind::Byte:
            text += QStringLiteral("byte %1 %2\n").arg(e.value, 2, 16, QLatin1Char('0')).arg(e.nack ? u"nack" : u"ack");
            break;
        }
    }
    return text;
}

// What zelvanor-sim --write-dump makes of the events.
QByteArray simulatedDump(const std::vector<sim::BusEvent> &events, const QString &dir)
{
    const QString path = dir + QStringLiteral("/scenario.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(scenarioText(events).toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral(ZELVANOR_SIM), {QStringLiteral("--write-dump"), QStringLiteral("-"), QStringLiteral("--scenario"), path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

QString decoderVerdict(const QByteArray &dumpBytes)
{
    QProcess p;
    p.start(QStringLiteral(ZELVANOR_DECODE), {QStringLiteral("-")});
    p.write(dumpBytes);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLatin1(lines.last());
}

std::vector<sim::BusEvent> eventsOf(const QString &scenarioPath)
{
    QString error;
    const auto s = scenarioFromFile(scenarioPath, &error);
    return s ? s->events : std::vector<sim::BusEvent>{};
}

// One transaction writing n bytes to 0xA0, values counting up.
std::vector<sim::BusEvent> longWrite(size_t n, uint8_t first = 0)
{
    std::vector<sim::BusEvent> e{start(), byte(0xA0)};
    for (size_t k = 0; k < n; ++k)
        e.push_back(byte(uint8_t(first + k), k % 7 == 6));
    e.push_back(stop());
    return e;
}

std::vector<sim::BusEvent> concat(std::initializer_list<std::vector<sim::BusEvent>> parts)
{
    std::vector<sim::BusEvent> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The first byte at or after the middle of the events.
size_t middleByte(const std::vector<sim::BusEvent> &events)
{
    size_t k = events.size() / 2;
    while (k < events.size() && events[k].kind != Kind::Byte)
        ++k;
    return k;
}

enum class Mode {
    Plain,       // Start, the scenario inside the window, Get I2C after it
    BackToBack,  // Start and Get I2C together, then the scenario
    MidByte,     // the bus in the middle of a byte when Start arrives
    GetMidTransfer, // Get I2C arrives in the middle of a byte, after the window
    TwoGets,     // Get I2C twice in a row
    Stray,       // stray bytes before Start and while the bus is free
    StrayMidByte, // a stray byte in the middle of a byte, after the window
    StartMidByte, // "Start" again in the middle of a byte, after the window
};

} // namespace

Q_DECLARE_METATYPE(BusTiming)
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(std::vector<sim::BusEvent>)

class TestOpenBoard : public QObject {
    Q_OBJECT

private:
    QString m_elf = QStringLiteral(ZELVANOR_BOARD_ELF);
    QTemporaryDir m_dir;
    uint64_t m_charCycles = 0; // how long simavr takes to deliver a byte

    std::unique_ptr<SimulatedBoard> boot()
    {
        QString error;
        auto board = SimulatedBoard::load(m_elf, &error);
        if (board)
            board->runUntil(SimulatedBoard::cycles(0.001));
        return board;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(m_elf))
            QSKIP("the firmware was not built: avr-gcc is missing (scripts/install-deps.sh installs gcc-avr)");
        QVERIFY(m_dir.isValid());
        auto board = boot();
        QVERIFY(board);
        // simavr's delivery time for one byte: from the line to RXC0.
        const uint64_t at = board->cycle();
        board->sendByte(at, 0x00);
        uint64_t t = at;
        while (!(board->data(UCSR0A) & 0x80) && t < at + SimulatedBoard::cycles(0.01)) {
            t += 4;
            board->runUntil(t);
        }
        m_charCycles = t - at;
        qInfo("character time in simavr: %llu cycles", (unsigned long long)m_charCycles);
        QVERIFY(m_charCycles > 0 && m_charCycles < SimulatedBoard::cycles(0.01));
    }

    // The line as the tool opens it: 19200 baud, 8 data bits, odd parity,
    // two stop bits. simavr times every frame alike, so the registers tell.
    void usartFrame()
    {
        auto board = boot();
        QVERIFY(board);
        QCOMPARE(board->data(UCSR0C), uint8_t(0x3E)); // UPM01|UPM00 odd, USBS0 two stop, UCSZ 8 bits
        const unsigned ubrr = unsigned(board->data(UBRR0H)) << 8 | board->data(UBRR0L);
        QCOMPARE(ubrr, 51u);
        QVERIFY(!(board->data(UCSR0A) & 0x02)); // U2X0 off: 16 MHz / 16 / 52
        const double baud = CpuHz / 16 / (ubrr + 1);
        QVERIFY(qAbs(baud - 19200) / 19200 < 0.002);
    }

    // Program counters outside the capture loop have no line: the reset
    // value, the original board's range, past the loop's end.
    void listingTable()
    {
        QVERIFY(haveLineTable());
        QVERIFY(!lineForPc(0).has_value());
        QVERIFY(!lineForPc(96).has_value());
        QVERIFY(!lineForPc(227).has_value());
        QVERIFY(!lineForPc(0xFFFF).has_value());
        const QStringList lines = listing();
        const auto first = lineForPc(generated::pcLines[0].pc);
        QVERIFY(first.has_value());
        QCOMPARE(lines.at(*first - 1), QStringLiteral("capture:"));
    }

    void capture_data()
    {
        QTest::addColumn<std::vector<sim::BusEvent>>("events");
        QTest::addColumn<BusTiming>("timing");
        QTest::addColumn<Mode>("mode");

        const struct {
            const char *name;
            BusTiming timing;
        } timings[] = {
            {"100 kHz", BusTiming::symmetric(100e3)},
            {"400 kHz", BusTiming::symmetric(400e3)},
            {"Fast-mode minimum", BusTiming::fastMinimum()},
        };
        const QStringList scenarios = QDir(QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios"))
                                          .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        std::vector<sim::BusEvent> all256{start(), byte(0xA0)};
        for (int v = 0; v < 256; ++v)
            all256.push_back(byte(uint8_t(v), v % 2));
        all256.push_back(stop());
        const std::vector<sim::BusEvent> repeated{
            start(), byte(0xA0), byte(0x10), start(), byte(0xA1), byte(0x55, true), start(), byte(0xA1, true), stop()};
        const std::vector<sim::BusEvent> startStop{start(), stop(), start(), stop(), start(), byte(0x90), stop(), start(), stop()};
        const std::vector<sim::BusEvent> startStart{start(), start(), byte(0x00), start(), stop()};
        // 1 + 2 + 2 * 506 + 1 + 3 = 1019 bytes of records: the area holds
        // them all but its last byte.
        const std::vector<sim::BusEvent> fits = concat({longWrite(506), {start(), start(), stop()}});
        // 1020 bytes and more events: Buffer Full where the last would go.
        const std::vector<sim::BusEvent> exact = concat({longWrite(508), {start(), stop()}});
        const std::vector<sim::BusEvent> overflow = concat({longWrite(600), longWrite(10)});

        for (const auto &t : timings) {
            for (const QString &s : scenarios) {
                const auto events = eventsOf(QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios/") + s);
                QTest::addRow("%s, %s", qPrintable(s), t.name) << events << t.timing << Mode::Plain;
                QTest::addRow("%s, %s, Start and Get I2C together", qPrintable(s), t.name) << events << t.timing << Mode::BackToBack;
            }
            QTest::addRow("bus at rest, Start and Get I2C together, %s", t.name)
                << std::vector<sim::BusEvent>{} << t.timing << Mode::BackToBack;
            QTest::addRow("all 256 byte values, %s", t.name) << all256 << t.timing << Mode::Plain;
            QTest::addRow("repeated Start after Ack and Nack, %s", t.name) << repeated << t.timing << Mode::Plain;
            QTest::addRow("Stop right after Start, %s", t.name) << startStop << t.timing << Mode::Plain;
            QTest::addRow("Start right after Start, %s", t.name) << startStart << t.timing << Mode::Plain;
            QTest::addRow("1019 bytes of records, %s", t.name) << fits << t.timing << Mode::Plain;
            QTest::addRow("records filling the area exactly, %s", t.name) << exact << t.timing << Mode::Plain;
            QTest::addRow("full event area, %s", t.name) << overflow << t.timing << Mode::Plain;
            const auto eeprom = eventsOf(QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios/eeprom.txt"));
            QTest::addRow("capture begun mid-byte, %s", t.name) << eeprom << t.timing << Mode::MidByte;
            QTest::addRow("Get I2C mid-transfer, %s", t.name) << longWrite(40) << t.timing << Mode::GetMidTransfer;
            QTest::addRow("two Get I2C in a row, %s", t.name) << eeprom << t.timing << Mode::TwoGets;
            QTest::addRow("stray bytes, %s", t.name) << eeprom << t.timing << Mode::Stray;
            QTest::addRow("stray byte mid-byte, %s", t.name) << eeprom << t.timing << Mode::StrayMidByte;
            QTest::addRow("Start mid-byte, %s", t.name) << eeprom << t.timing << Mode::StartMidByte;
        }
    }

    void capture()
    {
        QFETCH(std::vector<sim::BusEvent>, events);
        QFETCH(BusTiming, timing);
        QFETCH(Mode, mode);

        auto board = boot();
        QVERIFY(board);
        SimulatedBoard &b = *board;
        uint64_t t = b.cycle();
        std::vector<sim::BusEvent> expected = events;
        uint64_t getAt = 0;
        size_t replies = 1;

        if (mode == Mode::Stray) {
            b.sendByte(t, 0xFF);
            b.sendByte(t + m_charCycles, 0x00);
            t += 3 * m_charCycles + SimulatedBoard::cycles(0.005);
        }
        if (mode == Mode::MidByte) {
            // A master already inside a transfer: the Start arrives after
            // the third bit of a byte; the rest of it follows, then the
            // scenario proper.
            BusDriver pre(b, timing, t + m_charCycles);
            pre.play(start());
            pre.play(byte(0xA0));
            pre.playBits(0x5A, 3);
            b.sendByte(pre.now() - m_charCycles, CmdStart);
            pre.playBits(0xFF, 6);
            pre.release();
            t = pre.now() + SimulatedBoard::cycles(0.001);
        } else {
            b.sendByte(t, CmdStart);
            if (mode == Mode::BackToBack) {
                b.sendByte(t + m_charCycles, CmdGetI2C);
                getAt = t + m_charCycles;
            }
            t += 2 * m_charCycles + SimulatedBoard::cycles(0.002);
        }
        if (mode == Mode::GetMidTransfer || mode == Mode::StrayMidByte || mode == Mode::StartMidByte)
            t += SimulatedBoard::cycles(Window + 0.005);

        BusDriver bus(b, timing, t);
        const size_t middle = middleByte(events);
        for (size_t k = 0; k < events.size(); ++k) {
            if ((mode == Mode::GetMidTransfer || mode == Mode::StrayMidByte || mode == Mode::StartMidByte) && k == middle) {
                // The command lands while the fourth bit of this byte is on the bus.
                BusDriver probe = bus.dryCopy();
                probe.playBits(events[k].value, 4);
                const uint64_t sendAt = probe.now() - m_charCycles;
                if (mode == Mode::GetMidTransfer) {
                    b.sendByte(sendAt, CmdGetI2C);
                    getAt = sendAt;
                    expected.assign(events.begin(), events.begin() + ptrdiff_t(k));
                } else {
                    // The capture goes on (a stray byte) or begins anew
                    // (Start) from the next Start or Stop.
                    b.sendByte(sendAt, mode == Mode::StartMidByte ? CmdStart : 0xA5);
                    size_t next = k;
                    while (next < events.size() && events[next].kind == Kind::Byte)
                        ++next;
                    expected.clear();
                    if (mode == Mode::StrayMidByte)
                        expected.assign(events.begin(), events.begin() + ptrdiff_t(k));
                    expected.insert(expected.end(), events.begin() + ptrdiff_t(next), events.end());
                }
            }
            bus.play(events[k]);
            if (mode == Mode::Stray && k == 8) {
                // A stray byte while the bus is free, after the window.
                QCOMPARE(events[k].kind, Kind::Stop);
                bus.wait(Window * 1e9);
                b.sendByte(bus.now(), 0xA5);
                bus.wait(double(2 * m_charCycles) / CpuHz * 1e9);
            }
        }
        bus.release();
        if (mode != Mode::BackToBack && mode != Mode::GetMidTransfer) {
            getAt = bus.now() + SimulatedBoard::cycles(0.001);
            b.sendByte(getAt, CmdGetI2C);
            if (mode == Mode::TwoGets) {
                b.sendByte(getAt + m_charCycles, CmdGetI2C);
                replies = 2;
            }
        }
        // The tool reads for about a second after Get I2C.
        b.runUntil(getAt + SimulatedBoard::cycles(0.45 + 0.65 * double(replies)));
        QByteArray reply(reinterpret_cast<const char *>(b.received().data()), qsizetype(b.received().size()));
        QCOMPARE(reply.size(), qsizetype(dump::Size * replies));
        // Start and Get I2C together: answered when the window ends.
        if (mode == Mode::BackToBack)
            QVERIFY(b.receivedAt().front() - getAt < SimulatedBoard::cycles(Window + 0.003));
        // Whole and in time: begun within 350 ms of the command.
        QVERIFY2(b.receivedAt().front() - getAt < SimulatedBoard::cycles(0.350),
                 qPrintable(QStringLiteral("reply began %1 ms after Get I2C")
                                .arg(double(b.receivedAt().front() - getAt) / CpuHz * 1000)));

        const QByteArray want = simulatedDump(expected, m_dir.path());
        QCOMPARE(want.size(), qsizetype(dump::Size));
        for (size_t r = 0; r < replies; ++r) {
            const QByteArray got = reply.mid(qsizetype(r * dump::Size), dump::Size);
            if (got.left(dump::EventAreaSize) != want.left(dump::EventAreaSize)) {
                qsizetype at = 0;
                while (got[at] == want[at])
                    ++at;
                QFAIL(qPrintable(QStringLiteral("event areas differ from offset %1 (PC %4, R21 %5): board %2, simulated board %3")
                                     .arg(at)
                                     .arg(QString::fromLatin1(got.mid(at, 8).toHex(' ')),
                                          QString::fromLatin1(want.mid(at, 8).toHex(' ')))
                                     .arg(uint8_t(got[1020]) * 256 + uint8_t(got[1021]))
                                     .arg(uint8_t(got[1024]))));
            }
            QCOMPARE(decoderVerdict(got), QStringLiteral("CRC Ok"));
            std::array<uint8_t, dump::Size> d{};
            std::copy_n(reinterpret_cast<const uint8_t *>(got.constData()), dump::Size, d.begin());
            QVERIFY(isOpenBoardDump(d));
            const uint16_t pc = uint16_t(d[dump::PcHigh] << 8 | d[dump::PcLow]);
            // Outside the original board's listing, inside the open one's.
            QVERIFY2(pc < 96 || pc > 227, qPrintable(QString::number(pc)));
            QVERIFY(haveLineTable());
            const auto line = lineForPc(pc);
            QVERIFY2(line.has_value(), qPrintable(QString::number(pc)));
            // Where it stopped, in the listing's own words.
            const QString where = listing().at(*line).trimmed();
            const std::vector<zel::BusEvent> decoded = decodeEvents(d);
            const bool full = std::any_of(decoded.begin(), decoded.end(),
                                          [](const zel::BusEvent &e) { return e.kind == EventKind::BufferFull; });
            if (full) {
                QCOMPARE(d[dump::R21], uint8_t(StopReason::Full));
                QCOMPARE(where, QStringLiteral("ldi r20, 0x80"));
            } else if (mode == Mode::GetMidTransfer) {
                QCOMPARE(d[dump::R21], uint8_t(StopReason::Transfer));
                QVERIFY2(where.startsWith(QLatin1String("BIT ")), qPrintable(where));
            } else if (events.empty()) {
                // Nothing on the bus: the window ended before any Start or Stop.
                QCOMPARE(d[dump::R21], uint8_t(StopReason::BeforeSync));
                QCOMPARE(where, QStringLiteral("WINDOW_OVER"));
                QCOMPARE(listing().at(*line - 1), QStringLiteral("sync_window:"));
            } else if (mode != Mode::StrayMidByte && mode != Mode::Stray && mode != Mode::StartMidByte) {
                // Answered at the end of the window, the bus free.
                QCOMPARE(d[dump::R21], uint8_t(StopReason::BusFree));
                QCOMPARE(where, QStringLiteral("WINDOW_OVER"));
                QCOMPARE(listing().at(*line - 1), QStringLiteral("idle_window:"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOpenBoard)
#include "tst_openboard.moc"
