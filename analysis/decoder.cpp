// SPDX-License-Identifier: MIT
#include "analysis/decoder.h"

#include "analysis/events.h"

namespace zel {

DecodedDump decodeDump(std::span<const uint8_t, dump::Size> bytes)
{
    DecodedDump d;
    const std::vector<BusEvent> events = decodeEvents(bytes);
    d.events.reserve(qsizetype(events.size()));
    for (const BusEvent &e : events)
        d.events.append(eventText(e));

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
