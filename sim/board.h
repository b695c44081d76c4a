// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace zel::sim {

using Clock = std::chrono::steady_clock;

// Ways the simulated board can misbehave, for tests of the tool.
struct Faults {
    bool silent = false;                       // never answers
    std::chrono::milliseconds delay{0};        // reply begins this long after its command
    size_t stray = 0;                          // bytes 0xFF sent ahead of each reply
    std::optional<size_t> bytes;               // only this many bytes of the reply itself
    bool badChecksum = false;                  // checksum byte off by one
    size_t extra = 0;                          // bytes 0xEE sent after the reply
    bool flood = false;                        // 0, 1, ..., 255, 0, ... at full rate
    std::optional<std::chrono::milliseconds> floodFor; // flood only this long
    std::optional<size_t> vanishAfter;         // device goes away after this many bytes of a reply
    size_t nackEvery = 0;                      // every n-th reply refuses its first written data byte
    // Resets whenever the tool opens the line and ignores what it receives
    // this long, as an Uno or Nano does while its bootloader runs.
    std::optional<std::chrono::milliseconds> deafAfterOpen;
};

// The reply with a Nack on its first written data byte and the checksum
// made to match, or nothing when no segment writes data.
std::optional<std::vector<uint8_t>> withDataNack(std::vector<uint8_t> reply);

// What goes on the line for one "Get I2C": the stray bytes, then the reply
// with the checksum, length and extra-byte faults applied.
std::vector<uint8_t> replyStream(std::vector<uint8_t> reply, const Faults &faults);

// The board's side of the line, without any file descriptor: it takes the
// command bytes and hands out the bytes the line has carried by a given
// moment. At 19200 baud with odd parity and two stop bits a character takes
// 0.625 ms; the board never runs ahead of that pace.
class Board {
public:
    static constexpr std::chrono::microseconds CharTime{625};

    // The replies are answered in turn, the first again after the last.
    Board(std::vector<std::vector<uint8_t>> replies, Faults faults, Clock::time_point now);

    // A byte from the tool. "Get I2C" received while a reply is going out is
    // answered after it, as a board busy sending takes its next command only
    // when done.
    void command(uint8_t byte, Clock::time_point now);

    // The tool opened the line: with deafAfterOpen the board starts afresh,
    // the reply going out and the commands waiting dropped.
    void opened(Clock::time_point now);

    // The bytes the line may carry by now, at most 64. The caller writes
    // them and reports with sent() how many went out.
    std::span<const uint8_t> due(Clock::time_point now);
    void sent(size_t count, Clock::time_point now);

    // When the next byte falls due; nothing while idle.
    std::optional<Clock::time_point> nextWake() const;

    // The reply has reached the fault's vanishing point: the board goes away.
    bool vanished() const { return m_vanished; }

    // Lengths of the replies finished since the last call.
    std::vector<size_t> takeFinished();

private:
    void beginNext(Clock::time_point now);
    void startLine(Clock::time_point at);
    void finishIfDone(Clock::time_point now);

    std::vector<std::vector<uint8_t>> m_streams;  // as the line carries them
    std::vector<std::vector<uint8_t>> m_nacked;   // the same, for --nack-every's turns
    size_t m_replyCount = 0;
    std::vector<uint8_t> m_stream; // the reply going out
    Faults m_faults;
    std::deque<Clock::time_point> m_requests;
    std::vector<size_t> m_finished;
    std::vector<uint8_t> m_chunk;

    bool m_replying = false;
    size_t m_pos = 0;
    bool m_flooding = false;
    std::optional<Clock::time_point> m_floodEnd;
    uint8_t m_floodNext = 0;
    bool m_vanished = false;
    std::optional<Clock::time_point> m_deafUntil;

    Clock::time_point m_lineStart;
    uint64_t m_lineSent = 0;
};

} // namespace zel::sim
