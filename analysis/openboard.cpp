// SPDX-License-Identifier: MIT
#include "analysis/openboard.h"

#include <algorithm>

namespace zel::openboard {

bool isOpenBoardDump(std::span<const uint8_t, dump::Size> bytes)
{
    return bytes[dump::R19] == SignatureR19 && bytes[dump::R20] == SignatureR20
        && bytes[dump::R21] <= uint8_t(StopReason::Full);
}

QStringList listing()
{
    QStringList lines;
    lines.reserve(qsizetype(generated::sourceLineCount));
    for (size_t k = 0; k < generated::sourceLineCount; ++k)
        lines.append(QString::fromUtf8(generated::sourceLines[k]));
    return lines;
}

bool haveLineTable()
{
    return generated::pcLineCount > 0;
}

std::optional<qsizetype> lineForPc(uint16_t pc)
{
    // The table runs in address order; a counter belongs to the last line
    // that begins at or before it, and to none past the loop's last line.
    const generated::PcLine *best = nullptr;
    for (size_t k = 0; k < generated::pcLineCount; ++k) {
        const generated::PcLine &e = generated::pcLines[k];
        if (e.pc <= pc && (!best || e.pc >= best->pc))
            best = &e;
    }
    if (!best || generated::pcLineCount == 0)
        return std::nullopt;
    uint16_t last = 0;
    for (size_t k = 0; k < generated::pcLineCount; ++k)
        last = std::max(last, generated::pcLines[k].pc);
    // The last line is a single instruction or two.
    if (pc > last + 1 || best->line == 0 || best->line > generated::sourceLineCount)
        return std::nullopt;
    return qsizetype(best->line - 1);
}

ListingMark listingMark(std::span<const uint8_t, dump::Size> bytes)
{
    ListingMark m;
    m.openBoard = isOpenBoardDump(bytes);
    if (!m.openBoard)
        return m;
    m.pc = uint16_t(bytes[dump::PcHigh] << 8 | bytes[dump::PcLow]);
    m.stop = bytes[dump::R21];
    // PC 0 with no capture since reset points at no line of the loop.
    if (StopReason(m.stop) != StopReason::NoCapture)
        m.line = lineForPc(m.pc);
    return m;
}

} // namespace zel::openboard
