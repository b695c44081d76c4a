#include "analysis/formats.h"

#include "analysis/decoder.h"
#include "analysis/listing.h"
#include "analysis/vcd.h"

#include <QString>

namespace zel {

namespace {

void appendLine(QString &out, const QString &line)
{
    out += line;
    out += QLatin1Char('\n');
}

// The window's texts: one line per bus event, the program counter's caption,
// the registers and the verdict, optionally the traced listing.
QByteArray renderText(std::span<const uint8_t, dump::Size> bytes, bool listing)
{
    const DecodedDump d = decodeDump(bytes);
    const ListingTrace trace = traceListing(d.devicePC);
    QString out;
    out.reserve(d.events.size() * 14 + 128 + (listing ? qsizetype(ListingLines) * 40 : 0));
    for (const QString &e : d.events)
        appendLine(out, e);
    appendLine(out, trace.caption);
    appendLine(out, d.r19);
    appendLine(out, d.r20);
    appendLine(out, d.r21);
    appendLine(out, d.verdict);
    if (listing) {
        for (const QString &line : tracedListing(d.devicePC))
            appendLine(out, line);
    }
    return out.toUtf8();
}

} // namespace

std::optional<OutputFormat> outputFormatFromName(QStringView name)
{
    if (name == u"text")
        return OutputFormat::Text;
    if (name == u"transactions")
        return OutputFormat::Transactions;
    if (name == u"csv")
        return OutputFormat::Csv;
    if (name == u"json")
        return OutputFormat::Json;
    if (name == u"vcd")
        return OutputFormat::Vcd;
    return std::nullopt;
}

QByteArray renderDump(OutputFormat format, std::span<const uint8_t, dump::Size> bytes,
                      const RenderOptions &options)
{
    switch (format) {
    case OutputFormat::Text:
        return renderText(bytes, options.listing);
    case OutputFormat::Vcd:
        return renderVcd(bytes, options.busRate);
    case OutputFormat::Transactions:
    case OutputFormat::Csv:
    case OutputFormat::Json:
        break; // TODO: being built
    }
    return {};
}

} // namespace zel
