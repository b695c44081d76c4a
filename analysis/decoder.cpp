#include "analysis/decoder.h"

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

QString byteText(uint8_t value, bool nack)
{
    const char16_t *p = byteTexts.chars.data() + (size_t(nack) * 256 + value) * ByteTextStride;
    return QString::fromRawData(reinterpret_cast<const QChar *>(p), nack ? 13 : 12);
}

} // namespace

DecodedDump decodeDump(std::span<const uint8_t, dump::Size> bytes)
{
    DecodedDump d;
    d.events.reserve(qsizetype(dump::EventAreaSize));

    size_t i = 0;
    while (i < dump::EventAreaSize) {
        const uint8_t b = bytes[i];
        switch (b & 0xF0) {
        case dump::KindNothing:
            d.events.append(QStringLiteral("Nothing"));
            break;
        case dump::KindStart:
            d.events.append(QStringLiteral("I2C Start"));
            break;
        case dump::KindStop:
            d.events.append(QStringLiteral("I2C Stop"));
            break;
        case dump::KindBufferFull:
            d.events.append(QStringLiteral("Buffer Full"));
            break;
        case dump::KindByte: {
            // The flag byte carries the transferred byte's bit 0, the data
            // byte its bits 7..1. A record starting at 1019 takes its data
            // byte from the program counter's high byte, as the board sends it.
            const uint8_t value = uint8_t((bytes[i + 1] & 0xFE) | (b & 0x01));
            d.events.append(byteText(value, (b & dump::NackBit) != 0));
            ++i;
            break;
        }
        default:
            break;
        }
        ++i;
    }

    d.devicePC = uint16_t(bytes[dump::PcHigh] << 8 | bytes[dump::PcLow]);
    d.r19 = QStringLiteral("R19 = ") + QString::number(bytes[dump::R19]);
    d.r20 = QStringLiteral("R20 = ") + QString::number(bytes[dump::R20]);
    d.r21 = QStringLiteral("R21 = ") + QString::number(bytes[dump::R21]);

    d.crcOk = dump::checksum(bytes) == bytes[dump::Checksum];
    d.verdict = d.crcOk ? QStringLiteral("CRC Ok") : QStringLiteral("CRC Error");
    d.verdictColour = d.crcOk ? VerdictOkColour : VerdictErrorColour;
    return d;
}

} // namespace zel
