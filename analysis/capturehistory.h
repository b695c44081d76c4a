// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"
#include "analysis/filter.h"
#include "analysis/formats.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace zel {

// One capture of a run: its number in the run (from 1), the host's time
// when its "Get I2C" went out (UTC, milliseconds since 1970), the bytes as
// collected and what they say.
struct CaptureRecord {
    qint64 number = 0;
    qint64 timeMs = 0;
    QByteArray bytes; // at most 2048, as collected
    bool crcOk = false;
    int transactions = 0;
    int problems = 0;

    // The device dump: the bytes, 0 past the ones collected.
    std::array<uint8_t, dump::Size> dumpBytes() const;
    const char *verdict() const { return crcOk ? "CRC Ok" : "CRC Error"; }
};

// Decodes the bytes once for the record's verdict and counts; with the
// capture's meaning, a busy device is no problem.
CaptureRecord makeCaptureRecord(qint64 number, qint64 timeMs, std::span<const uint8_t> bytes,
                                const CaptureMeaning *meaning = nullptr);

// "2026-12-15T10:07:31.483Z".
QString isoTime(qint64 timeMs);
// "10:07:31.483" in local time, for a list a person reads.
QString clockTime(qint64 timeMs);

// The captures of a session, oldest first, the oldest dropped beyond the
// capacity; dropped() tells how many went.
class CaptureHistory {
public:
    static constexpr size_t DefaultCapacity = 10000;

    explicit CaptureHistory(size_t capacity = DefaultCapacity) : m_capacity(capacity ? capacity : 1) {}

    const CaptureRecord &add(CaptureRecord record);
    void dropOldest();
    void clear();

    size_t size() const { return m_records.size(); }
    const CaptureRecord &at(size_t index) const { return m_records[index]; }
    size_t capacity() const { return m_capacity; }
    qint64 dropped() const { return m_dropped; }

private:
    std::deque<CaptureRecord> m_records;
    size_t m_capacity;
    qint64 m_dropped = 0;
};

// A capture's rendering with its identity: a JSON object gets "capture"
// and "time" as its first keys, every CSV line (the header too) two leading
// columns capture,time; with heading, text and transactions get a line
// "# capture N  TIME  VERDICT" ahead.
QByteArray stampCapture(OutputFormat format, const QByteArray &text, const CaptureRecord &record, bool heading);

// "capture-00042.bin": the numbered name of a record in a saved history.
QString historyFileName(qint64 number, int width);

// The digits of the numbers in a saved history's file names: five, or as
// many as the last number needs.
int historyNameWidth(qint64 lastNumber);

// A saved history's index.csv: capture,time,verdict,file, a line for each
// record naming its file.
QByteArray historyIndex(const std::vector<CaptureRecord> &records, int width);

} // namespace zel
