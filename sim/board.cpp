// SPDX-License-Identifier: MIT
#include "board.h"

#include "analysis/dump.h"
#include "analysis/events.h"
#include "analysis/transactions.h"
#include "link/acquisition.h"

#include <algorithm>
#include <array>

namespace zel::sim {

namespace {

constexpr size_t MaxChunk = 64;
constexpr uint8_t StrayByte = 0xFF;
constexpr uint8_t ExtraByte = 0xEE;
// A reader that stops taking bytes holds the pseudo-terminal back; once it
// reads again the board goes on at line rate instead of bursting to catch up.
// Up to 200 ms of slack (320 characters) is caught up, so that a pause of the
// simulator itself does not leave the rest of a reply late, as a UART that
// keeps sending would not be.
constexpr uint64_t MaxBacklog = 320;

} // namespace

std::vector<uint8_t> replyStream(std::vector<uint8_t> reply, const Faults &faults)
{
    if (faults.badChecksum && reply.size() > dump::Checksum)
        reply[dump::Checksum] = uint8_t(reply[dump::Checksum] + 1);
    reply.insert(reply.end(), faults.extra, ExtraByte);
    if (faults.bytes && *faults.bytes < reply.size())
        reply.resize(*faults.bytes);
    std::vector<uint8_t> stream(faults.stray, StrayByte);
    stream.insert(stream.end(), reply.begin(), reply.end());
    return stream;
}

std::optional<std::vector<uint8_t>> withDataNack(std::vector<uint8_t> reply)
{
    std::array<uint8_t, dump::Size> d{};
    std::copy_n(reply.begin(), std::min(reply.size(), d.size()), d.begin());
    const Grouping g = groupTransactions(decodeEvents(d));
    for (const Transaction &t : g.transactions) {
        for (const Segment &s : t.segments) {
            if (!s.hasAddress || s.read() || s.data.empty() || s.data.front().offset >= reply.size())
                continue;
            reply[s.data.front().offset] |= dump::NackBit;
            if (reply.size() > dump::Checksum) {
                d[s.data.front().offset] |= dump::NackBit;
                reply[dump::Checksum] = dump::checksum(d);
            }
            return reply;
        }
    }
    return std::nullopt;
}

Board::Board(std::vector<std::vector<uint8_t>> replies, Faults faults, Clock::time_point now)
    : m_faults(faults)
{
    for (std::vector<uint8_t> &reply : replies) {
        if (m_faults.nackEvery) {
            // The checksum fault, if any, applies on top of the matching one.
            m_nacked.push_back(replyStream(withDataNack(reply).value_or(reply), faults));
        }
        m_streams.push_back(replyStream(std::move(reply), faults));
    }
    if (m_streams.empty())
        m_streams.emplace_back();
    m_stream = m_streams.front();
    m_chunk.reserve(MaxChunk);
    if (m_faults.flood) {
        m_flooding = true;
        if (m_faults.floodFor)
            m_floodEnd = now + *m_faults.floodFor;
        startLine(now);
    }
}

void Board::command(uint8_t byte, Clock::time_point now)
{
    if (m_faults.silent || m_flooding || m_vanished || byte != CmdGetI2C || (m_deafUntil && now < *m_deafUntil))
        return;
    m_requests.push_back(now);
    if (!m_replying)
        beginNext(now);
}

void Board::opened(Clock::time_point now)
{
    if (!m_faults.deafAfterOpen)
        return;
    m_deafUntil = now + *m_faults.deafAfterOpen;
    m_requests.clear();
    m_replying = false;
    m_pos = 0;
}

void Board::startLine(Clock::time_point at)
{
    m_lineStart = at;
    m_lineSent = 0;
}

void Board::beginNext(Clock::time_point now)
{
    m_replying = false;
    if (m_requests.empty())
        return;
    const Clock::time_point taken = std::max(m_requests.front(), now);
    m_requests.pop_front();
    m_replying = true;
    m_pos = 0;
    const size_t turn = m_replyCount++;
    const bool nacked = m_faults.nackEvery && (turn + 1) % m_faults.nackEvery == 0;
    m_stream = (nacked ? m_nacked : m_streams)[turn % m_streams.size()];
    startLine(taken + m_faults.delay);
}

void Board::finishIfDone(Clock::time_point now)
{
    while (m_replying && m_pos >= m_stream.size()) {
        m_finished.push_back(m_pos);
        beginNext(now);
    }
}

std::span<const uint8_t> Board::due(Clock::time_point now)
{
    m_chunk.clear();
    if (m_vanished)
        return {};
    if (m_flooding && m_floodEnd && now >= *m_floodEnd)
        m_flooding = false;
    if (!m_flooding && !m_replying)
        return {};
    if (now < m_lineStart)
        return {};
    if (m_replying && m_faults.vanishAfter && m_pos >= *m_faults.vanishAfter && m_pos < m_stream.size()) {
        m_vanished = true;
        return {};
    }
    finishIfDone(now);
    if (!m_flooding && !m_replying)
        return {};
    if (now < m_lineStart)
        return {};

    uint64_t carried = uint64_t((now - m_lineStart) / CharTime);
    if (carried > m_lineSent + MaxBacklog) {
        startLine(now - CharTime * MaxBacklog);
        carried = MaxBacklog;
    }
    size_t n = std::min<uint64_t>(carried - std::min(carried, m_lineSent), MaxChunk);
    if (m_flooding) {
        for (size_t i = 0; i < n; ++i)
            m_chunk.push_back(uint8_t(m_floodNext + i));
    } else {
        n = std::min(n, m_stream.size() - m_pos);
        if (m_faults.vanishAfter)
            n = std::min(n, *m_faults.vanishAfter - m_pos);
        m_chunk.assign(m_stream.begin() + ptrdiff_t(m_pos), m_stream.begin() + ptrdiff_t(m_pos + n));
    }
    return m_chunk;
}

void Board::sent(size_t count, Clock::time_point now)
{
    if (m_flooding)
        m_floodNext = uint8_t(m_floodNext + count);
    else if (m_replying)
        m_pos += count;
    m_lineSent += count;
    finishIfDone(now);
}

std::optional<Clock::time_point> Board::nextWake() const
{
    if (m_vanished || (!m_flooding && !m_replying))
        return std::nullopt;
    Clock::time_point next = m_lineStart + CharTime * (m_lineSent + 1);
    if (m_flooding && m_floodEnd)
        next = std::min(next, *m_floodEnd);
    return next;
}

std::vector<size_t> Board::takeFinished()
{
    std::vector<size_t> finished;
    finished.swap(m_finished);
    return finished;
}

} // namespace zel::sim
