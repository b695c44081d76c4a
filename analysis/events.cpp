// SPDX-License-Identifier: MIT
#include "analysis/events.h"

#include <array>

namespace zel {

namespace {

// "I2C &HXX Ack" and "I2C &HXX Nack" for every byte value, laid out at compile
// time so that a byte record's line points into this table instead of
// allocating: a full event area must decode in microseconds.
constexpr size_t ByteTextStride = 13;

struct ByteTexts {
    std::array<char16_t, 2 * 256 * ByteTextStride> chars{};
};

constexpr ByteTexts makeByteTexts()
{
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    constexpr char16_t prefix[] = u"I2C &H";
    ByteTexts t;
    for (size_t nack = 0; nack < 2; ++nack) {
        for (size_t v = 0; v < 256; ++v) {
            char16_t *p = t.chars.data() + (nack * 256 + v) * ByteTextStride;
            for (size_t k = 0; k < 6; ++k)
                *p++ = prefix[k];
            *p++ = digits[v >> 4];
            *p++ = digits[v & 0xF];
            const char16_t *tail = nack ? u" Nack" : u" Ack";
            while (*tail)
                *p++ = *tail++;
        }
    }
    return t;
}

constexpr ByteTexts byteTexts = makeByteTexts();

} // namespace

std::vector<BusEvent> decodeEvents(std::span<const uint8_t, dump::Size> bytes)
{
    std::vector<BusEvent> events;
    events.reserve(dump::EventAreaSize);
    size_t i = 0;
    while (i < dump::EventAreaSize) {
        const uint8_t b = bytes[i];
        BusEvent e;
        e.offset = uint16_t(i);
        switch (b & 0xF0) {
        case dump::KindNothing:
            e.kind = EventKind::Nothing;
            break;
        case dump::KindStart:
            e.kind = EventKind::Start;
            break;
        case dump::KindStop:
            e.kind = EventKind::Stop;
            break;
        case dump::KindBufferFull:
            e.kind = EventKind::BufferFull;
            break;
        case dump::KindByte:
            // The flag byte carries the transferred byte's bit 0, the data
            // byte its bits 7..1. A record starting at 1019 takes its data
            // byte from the program counter's high byte, as the board sends it.
            e.kind = EventKind::Byte;
            e.value = uint8_t((bytes[i + 1] & 0xFE) | (b & 0x01));
            e.nack = (b & dump::NackBit) != 0;
            ++i;
            break;
        default:
            ++i;
            continue; // a kind without a line
        }
        events.push_back(e);
        ++i;
    }
    return events;
}

QString eventText(const BusEvent &event)
{
    switch (event.kind) {
    case EventKind::Nothing:
        return QStringLiteral("Nothing");
    case EventKind::Start:
        return QStringLiteral("I2C Start");
    case EventKind::Stop:
        return QStringLiteral("I2C Stop");
    case EventKind::BufferFull:
        return QStringLiteral("Buffer Full");
    case EventKind::Byte:
        break;
    }
    const char16_t *p = byteTexts.chars.data() + (size_t(event.nack) * 256 + event.value) * ByteTextStride;
    return QString::fromRawData(reinterpret_cast<const QChar *>(p), event.nack ? 13 : 12);
}

} // namespace zel
