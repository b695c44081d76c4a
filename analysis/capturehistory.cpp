// SPDX-License-Identifier: MIT
#include "analysis/capturehistory.h"

#include "analysis/events.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace zel {

std::array<uint8_t, dump::Size> CaptureRecord::dumpBytes() const
{
    std::array<uint8_t, dump::Size> d{};
    std::memcpy(d.data(), bytes.constData(), std::min(size_t(bytes.size()), d.size()));
    return d;
}

CaptureRecord makeCaptureRecord(qint64 number, qint64 timeMs, std::span<const uint8_t> bytes, const CaptureMeaning *meaning)
{
    CaptureRecord r;
    r.number = number;
    r.timeMs = timeMs;
    r.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    const std::array<uint8_t, dump::Size> d = r.dumpBytes();
    const CaptureSummary s = summarizeCapture(d, meaning);
    r.crcOk = s.crcOk;
    r.transactions = s.transactions;
    r.problems = s.problems;
    return r;
}

QString isoTime(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString clockTime(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

const CaptureRecord &CaptureHistory::add(CaptureRecord record)
{
    while (m_records.size() >= m_capacity) {
        m_records.pop_front();
        ++m_dropped;
    }
    m_records.push_back(std::move(record));
    return m_records.back();
}

void CaptureHistory::dropOldest()
{
    if (!m_records.empty()) {
        m_records.pop_front();
        ++m_dropped;
    }
}

void CaptureHistory::clear()
{
    m_records.clear();
    m_dropped = 0;
}

QByteArray stampCapture(OutputFormat format, const QByteArray &text, const CaptureRecord &record, bool heading)
{
    const QByteArray number = QByteArray::number(record.number);
    const QByteArray time = isoTime(record.timeMs).toLatin1();
    switch (format) {
    case OutputFormat::Text:
    case OutputFormat::Transactions:
        if (!heading)
            return text;
        return "# capture " + number + "  " + time + "  " + record.verdict() + '\n' + text;
    case OutputFormat::Json: {
        const qsizetype brace = text.indexOf('{');
        if (brace < 0)
            return text;
        // The keys stand one a line, as the object's own do.
        const qsizetype at = brace + 1 < text.size() && text.at(brace + 1) == '\n' ? brace + 2 : brace + 1;
        QByteArray out = text;
        out.insert(at, "  \"capture\": " + number + ",\n  \"time\": \"" + time + "\",\n");
        return out;
    }
    case OutputFormat::Csv: {
        QByteArray out;
        out.reserve(text.size() * 2);
        const QByteArray stamp = number + ',' + time + ',';
        bool header = true;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype end = text.indexOf('\n', from);
            end = end < 0 ? text.size() : end + 1;
            out += header ? QByteArray("capture,time,") : stamp;
            out += text.mid(from, end - from);
            header = false;
            from = end;
        }
        return out;
    }
    case OutputFormat::Vcd:
        break;
    }
    return text;
}

QString historyFileName(qint64 number, int width)
{
    return QStringLiteral("capture-%1.bin").arg(number, width, 10, QLatin1Char('0'));
}

int historyNameWidth(qint64 lastNumber)
{
    return std::max(5, int(QString::number(lastNumber).size()));
}

QByteArray historyIndex(const std::vector<CaptureRecord> &records, int width)
{
    QByteArray index = "capture,time,verdict,file\r\n";
    index.reserve(qsizetype(records.size()) * 64 + index.size());
    for (const CaptureRecord &r : records)
        index += QByteArray::number(r.number) + ',' + isoTime(r.timeMs).toLatin1() + ',' + r.verdict() + ','
            + historyFileName(r.number, width).toLatin1() + "\r\n";
    return index;
}

} // namespace zel
