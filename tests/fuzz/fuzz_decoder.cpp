// SPDX-License-Identifier: MIT
// The dump decoder and the listing trace over any capture: a reply of any
// length lands in the zeroed capture buffer as the acquisition leaves it, and
// what the window would show is checked against the dump's layout.
#include "analysis/decoder.h"
#include "analysis/listing.h"
#include "link/acquisition.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_decoder: %s\n", what);
    std::abort();
}

bool isEventText(const QString &line)
{
    static const QRegularExpression byteLine(QStringLiteral("^I2C &H[0-9A-F]{2} (Ack|Nack)$"));
    return line == QLatin1String("Nothing") || line == QLatin1String("I2C Start")
        || line == QLatin1String("I2C Stop") || line == QLatin1String("Buffer Full")
        || byteLine.match(line).hasMatch();
}

// Lines the event area should give, counted from the records' first bytes.
int expectedLines(const std::array<uint8_t, zel::CaptureSize> &b)
{
    int lines = 0;
    for (size_t i = 0; i < zel::dump::EventAreaSize; ++i) {
        switch (b[i] & 0xF0) {
        case 0x40:
            ++i;
            [[fallthrough]];
        case 0x00:
        case 0x10:
        case 0x20:
        case 0x80:
            ++lines;
            break;
        default:
            break;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::array<uint8_t, zel::CaptureSize> capture{};
    std::memcpy(capture.data(), data, std::min(size, capture.size()));
    const std::span<const uint8_t, zel::dump::Size> dump(capture.data(), zel::dump::Size);

    const zel::DecodedDump d = zel::decodeDump(dump);
    if (d.events.size() > qsizetype(zel::dump::EventAreaSize) || d.events.size() != expectedLines(capture))
        fail("wrong number of event lines");
    for (const QString &line : d.events)
        if (!isEventText(line))
            fail("an event line outside the list of texts");
    if (d.devicePC != (capture[zel::dump::PcHigh] << 8 | capture[zel::dump::PcLow]))
        fail("wrong program counter");
    if (d.r19 != QStringLiteral("R19 = %1").arg(capture[zel::dump::R19])
        || d.r20 != QStringLiteral("R20 = %1").arg(capture[zel::dump::R20])
        || d.r21 != QStringLiteral("R21 = %1").arg(capture[zel::dump::R21]))
        fail("wrong register texts");
    unsigned sum = 0x2D;
    for (size_t k = 0; k < zel::dump::Checksum; ++k)
        sum += capture[k];
    const bool ok = uint8_t(sum) == capture[zel::dump::Checksum];
    if (d.crcOk != ok || d.verdict != (ok ? QLatin1String("CRC Ok") : QLatin1String("CRC Error"))
        || !(d.verdictColour == (ok ? zel::VerdictOkColour : zel::VerdictErrorColour)))
        fail("wrong checksum verdict");

    // Bytes past the dump change nothing.
    std::array<uint8_t, zel::CaptureSize> trimmed = capture;
    std::fill(trimmed.begin() + zel::dump::Size, trimmed.end(), uint8_t(0));
    const zel::DecodedDump same = zel::decodeDump(std::span<const uint8_t, zel::dump::Size>(trimmed.data(), zel::dump::Size));
    if (same.events != d.events || same.verdict != d.verdict)
        fail("bytes past the dump changed the decode");

    const zel::ListingTrace trace = zel::traceListing(d.devicePC);
    const bool traced = d.devicePC >= zel::FirstTracedPc && d.devicePC <= zel::LastTracedPc;
    if ((trace.markedLine >= 0) != traced || trace.markedLine >= int(zel::ListingLines))
        fail("wrong marked line");
    if (!trace.caption.startsWith(QStringLiteral("PC = %1").arg(d.devicePC)))
        fail("wrong program counter caption");
    const QStringList listing = zel::tracedListing(d.devicePC);
    if (listing.size() != qsizetype(zel::ListingLines))
        fail("the traced listing lost or gained lines");
    for (qsizetype j = 0; j < listing.size(); ++j) {
        const bool marked = j == trace.markedLine;
        if (marked && (listing[j] != trace.markedText || !listing[j].startsWith(QLatin1String("-->"))))
            fail("the marked line carries no arrow");
        if (!marked && listing[j] != zel::firmwareListingLines()[j])
            fail("an unmarked listing line changed");
    }
    return 0;
}
