// SPDX-License-Identifier: MIT
#include "analysis/vcd.h"

#include "analysis/decoder.h"
#include "analysis/events.h"
#include "analysis/listing.h"

#include <array>
#include <charconv>
#include <iterator>

namespace zel {

namespace {

constexpr char SclId = '!';
constexpr char SdaId = '"';
constexpr char FullId = '#';

// The waveform moves in quarters of an SCL period: SCL falls at the start
// of a bit, SDA takes the bit a quarter later, SCL rises at the half and
// stays high for the second half, so data only ever changes while SCL is
// low and a Start or Stop is an SDA edge while SCL is high.
class Waveform {
public:
    Waveform(QByteArray &out, uint64_t unitsPerSecond, uint32_t busRate)
        : m_out(out)
        , m_scale(2 * unitsPerSecond)
        , m_divisor(8 * uint64_t(busRate))
    {
    }

    void idle(int quarters) { m_quarter += quarters; }

    void start()
    {
        if (m_afterStart) {
            // A Start right after a Start: no clock pulse between them, for
            // a receiver counts any SCL pulse after a Start as an address
            // bit and would read every later byte a bit out of step. With
            // SCL held high the only way back up for SDA is a Stop.
            setSda(true);
            m_quarter += 2;
        } else if (!m_free) {
            // Within a transfer SDA holds the last bit, perhaps low. It rises
            // while SCL is low (a rise while SCL is high would be a Stop), then
            // SCL rises, and the fall below is the repeated Start.
            setScl(false);
            m_quarter += 1;
            setSda(true);
            m_quarter += 1;
            setScl(true);
            m_quarter += 1;
        }
        setSda(false);
        m_quarter += 2;
        m_free = false;
        m_afterStart = true;
    }

    void stop()
    {
        // Right after a Start SCL is still high and SDA low: SDA rises at
        // once, with no clock pulse that a receiver would take for a bit.
        if (!m_afterStart) {
            setScl(false);
            m_quarter += 1;
            setSda(false);
            m_quarter += 1;
            setScl(true);
            m_quarter += 1;
        }
        setSda(true);
        m_quarter += 4; // the bus stays free for a period before the next Start
        m_free = true;
        m_afterStart = false;
    }

    void byte(uint8_t value, bool nack)
    {
        for (int bit = 7; bit >= 0; --bit)
            clock(((value >> bit) & 1) != 0);
        clock(nack);
        m_free = false;
        m_afterStart = false;
    }

    void bufferFull()
    {
        // Low again before the next mark, so that marks in a row stay apart.
        set(FullId, m_full, true);
        m_quarter += 2;
        set(FullId, m_full, false);
        m_quarter += 2;
    }

    // A closing time stamp, so that a viewer shows the last levels for a while.
    void end()
    {
        m_quarter += 4;
        stamp();
    }

private:
    void clock(bool level)
    {
        setScl(false);
        m_quarter += 1;
        setSda(level);
        m_quarter += 1;
        setScl(true);
        m_quarter += 2;
    }

    void setScl(bool level) { set(SclId, m_scl, level); }
    void setSda(bool level) { set(SdaId, m_sda, level); }

    void set(char id, bool &line, bool level)
    {
        if (line == level)
            return;
        line = level;
        stamp();
        const char change[] = {level ? '1' : '0', id, '\n'};
        m_out.append(change, 3);
    }

    void stamp()
    {
        if (m_stamped == m_quarter)
            return;
        m_stamped = m_quarter;
        // The time of a quarter, rounded to the nearest unit: exact
        // arithmetic, so that no error builds up along a long capture.
        const uint64_t time = (uint64_t(m_quarter) * m_scale + m_divisor / 2) / m_divisor;
        std::array<char, 24> text;
        text[0] = '#';
        char *end = std::to_chars(text.data() + 1, text.data() + text.size() - 1, time).ptr;
        *end++ = '\n';
        m_out.append(text.data(), end - text.data());
    }

    QByteArray &m_out;
    uint64_t m_scale;   // 2 × units per second
    uint64_t m_divisor; // 2 × quarters per second
    int64_t m_quarter = 0;
    int64_t m_stamped = 0; // the initial values stand at time 0
    bool m_scl = true;
    bool m_sda = true;
    bool m_full = false;
    bool m_free = true; // no transfer under way: both lines high
    bool m_afterStart = false; // a Start and no byte or Stop since: SCL high, SDA low
};

struct Timescale {
    uint64_t unitsPerSecond;
    const char *text;
};

// The coarsest unit that still gives a quarter period ten units or more,
// so that rounding moves an edge by at most a twentieth of that quarter
// while a viewer's sample count stays small.
Timescale timescaleFor(uint32_t busRate)
{
    static constexpr Timescale units[] = {
        {1, "1 s"},         {10, "100 ms"},        {100, "10 ms"},        {1000, "1 ms"},
        {10000, "100 us"},  {100000, "10 us"},     {1000000, "1 us"},     {10000000, "100 ns"},
        {100000000, "10 ns"}, {1000000000, "1 ns"}, {10000000000, "100 ps"},
    };
    for (const Timescale &t : units) {
        if (t.unitsPerSecond >= 40 * uint64_t(busRate))
            return t;
    }
    return units[std::size(units) - 1];
}

void appendLine(QByteArray &out, const QString &line)
{
    out += "  ";
    out += line.toUtf8();
    out += '\n';
}

} // namespace

QByteArray renderVcd(std::span<const uint8_t, dump::Size> bytes, uint32_t busRate)
{
    if (busRate < VcdMinBusRate || busRate > VcdMaxBusRate)
        return {};

    const DecodedDump decoded = decodeDump(bytes);
    const std::vector<BusEvent> events = decodeEvents(bytes);
    const Timescale timescale = timescaleFor(busRate);

    QByteArray out;
    // A byte is nine bits of at most three changes, about 30 characters each.
    out.reserve(1024 + qsizetype(events.size()) * 9 * 30);
    out += "$comment\n";
    out += "  Zelvanor: scl and sda rebuilt from the board's event record, one SCL\n";
    out += "  period per bit at a nominal " + QByteArray::number(busRate) + " Hz. The board records the order of\n";
    out += "  the bus events, not their timing: these times are not measured.\n";
    out += "  buffer_full is high for half a period at each \"Buffer Full\" mark.\n";
    appendLine(out, traceListing(decoded.devicePC).caption);
    appendLine(out, decoded.r19);
    appendLine(out, decoded.r20);
    appendLine(out, decoded.r21);
    appendLine(out, decoded.verdict);
    out += "$end\n";
    out += "$timescale ";
    out += timescale.text;
    out += " $end\n";
    out += "$scope module i2c $end\n";
    out += "$var wire 1 ! scl $end\n";
    out += "$var wire 1 \" sda $end\n";
    out += "$var wire 1 # buffer_full $end\n";
    out += "$upscope $end\n";
    out += "$enddefinitions $end\n";
    out += "#0\n$dumpvars\n1!\n1\"\n0#\n$end\n";

    Waveform wave(out, timescale.unitsPerSecond, busRate);
    // A period of idle bus first, so that the first edge follows a level.
    wave.idle(4);
    for (const BusEvent &e : events) {
        switch (e.kind) {
        case EventKind::Start:
            wave.start();
            break;
        case EventKind::Stop:
            wave.stop();
            break;
        case EventKind::Byte:
            wave.byte(e.value, e.nack);
            break;
        case EventKind::BufferFull:
            wave.bufferFull();
            break;
        case EventKind::Nothing:
            break; // no bus activity and no time
        }
    }
    wave.end();
    return out;
}

} // namespace zel
