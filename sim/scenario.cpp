// SPDX-License-Identifier: MIT
#include "sim/scenario.h"

#include <QStringList>

namespace zel::sim {

namespace {

std::optional<unsigned> parseNumber(const QString &word, unsigned max, int defaultBase)
{
    bool ok = false;
    unsigned value = 0;
    if (word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = word.mid(2).toUInt(&ok, 16);
    else
        value = word.toUInt(&ok, defaultBase);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

size_t recordSize(const BusEvent &event)
{
    return event.kind == BusEvent::Kind::Byte ? 2 : 1;
}

} // namespace

std::optional<Scenario> parseScenario(const QString &text, QString *error)
{
    Scenario scenario;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        };
        const QString line = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString key = words[0].toLower();
        const qsizetype argc = words.size() - 1;

        if (key == QLatin1String("start") || key == QLatin1String("stop") || key == QLatin1String("full")) {
            if (argc != 0)
                return fail(QStringLiteral("'%1' takes nothing after it").arg(key));
            BusEvent event;
            event.kind = key == QLatin1String("start") ? BusEvent::Kind::Start
                       : key == QLatin1String("stop")  ? BusEvent::Kind::Stop
                                                       : BusEvent::Kind::BufferFull;
            scenario.events.push_back(event);
        } else if (key == QLatin1String("byte")) {
            if (argc < 1 || argc > 2)
                return fail(QStringLiteral("expected 'byte HH [ack|nack]'"));
            const auto value = parseNumber(words[1], 0xFF, 16);
            if (!value)
                return fail(QStringLiteral("'%1' is not a hexadecimal byte").arg(words[1]));
            const QString ack = argc == 2 ? words[2].toLower() : QStringLiteral("ack");
            if (ack != QLatin1String("ack") && ack != QLatin1String("nack"))
                return fail(QStringLiteral("'%1' is neither ack nor nack").arg(words[2]));
            scenario.events.push_back({BusEvent::Kind::Byte, uint8_t(*value), ack == QLatin1String("nack")});
        } else if (key == QLatin1String("pc") || key == QLatin1String("r19") || key == QLatin1String("r20")
                   || key == QLatin1String("r21")) {
            const unsigned max = key == QLatin1String("pc") ? 0xFFFF : 0xFF;
            const auto value = argc == 1 ? parseNumber(words[1], max, 10) : std::nullopt;
            if (!value)
                return fail(QStringLiteral("expected '%1' and a number from 0 to %2").arg(key).arg(max));
            if (key == QLatin1String("pc"))
                scenario.pc = uint16_t(*value);
            else if (key == QLatin1String("r19"))
                scenario.r19 = uint8_t(*value);
            else if (key == QLatin1String("r20"))
                scenario.r20 = uint8_t(*value);
            else
                scenario.r21 = uint8_t(*value);
        } else {
            return fail(QStringLiteral("unknown item '%1'").arg(words[0]));
        }
    }
    return scenario;
}

std::array<uint8_t, dump::Size> buildDump(const Scenario &scenario)
{
    std::array<uint8_t, dump::Size> bytes{};
    size_t total = 0;
    for (const BusEvent &event : scenario.events)
        total += recordSize(event);
    // Events that overflow the memory leave room for the mark that says so.
    const size_t room = total <= dump::EventAreaSize ? dump::EventAreaSize : dump::EventAreaSize - 1;

    size_t at = 0;
    for (const BusEvent &event : scenario.events) {
        if (at + recordSize(event) > room)
            break;
        switch (event.kind) {
        case BusEvent::Kind::Start:
            bytes[at++] = dump::KindStart;
            break;
        case BusEvent::Kind::Stop:
            bytes[at++] = dump::KindStop;
            break;
        case BusEvent::Kind::BufferFull:
            bytes[at++] = dump::KindBufferFull;
            break;
        case BusEvent::Kind::Byte:
            bytes[at++] = uint8_t(dump::KindByte | (event.nack ? dump::NackBit : 0) | (event.value & 0x01));
            bytes[at++] = uint8_t(event.value & 0xFE);
            break;
        }
    }
    if (total > dump::EventAreaSize)
        bytes[at] = dump::KindBufferFull;

    bytes[dump::PcHigh] = uint8_t(scenario.pc >> 8);
    bytes[dump::PcLow] = uint8_t(scenario.pc & 0xFF);
    bytes[dump::R19] = scenario.r19;
    bytes[dump::R20] = scenario.r20;
    bytes[dump::R21] = scenario.r21;
    bytes[dump::Checksum] = dump::checksum(bytes);
    return bytes;
}

} // namespace zel::sim
