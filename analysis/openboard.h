// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zel::openboard {

// The open board's firmware marks its dumps with these in R19 and R20.
inline constexpr uint8_t SignatureR19 = 0x4F;
inline constexpr uint8_t SignatureR20 = 0x42;

// R21 of its dumps: how the capture ended.
enum class StopReason : uint8_t {
    NoCapture = 0,  // no "Start" since the board was reset
    BeforeSync = 1, // a command before the first Start or Stop on the bus
    BusFree = 2,    // a command while the bus was free
    Transfer = 3,   // a command in the middle of a transfer
    Full = 4,       // the event area filled up
};

// Whether a dump comes from the open board's firmware.
bool isOpenBoardDump(std::span<const uint8_t, dump::Size> bytes);

// The firmware's capture loop, one entry a source line.
QStringList listing();

// Whether the build made the table of program counters (it needs avr-gcc).
bool haveLineTable();

// The index in listing() of the line the capture stopped at, for the dump's
// program counter (a word address); nothing for a counter outside the loop.
std::optional<qsizetype> lineForPc(uint16_t pc);

// What the listing shows for a dump: whether it is the open board's, its
// program counter and R21, and the line of listing() the counter points to.
struct ListingMark {
    bool openBoard = false;
    uint16_t pc = 0;
    uint8_t stop = 0; // R21, a StopReason when openBoard
    std::optional<qsizetype> line;
};
ListingMark listingMark(std::span<const uint8_t, dump::Size> bytes);

namespace generated {
struct PcLine {
    uint16_t pc;
    uint16_t line; // 1-based in the source
};
extern const char *const sourceLines[];
extern const size_t sourceLineCount;
extern const PcLine pcLines[];
extern const size_t pcLineCount;
} // namespace generated

} // namespace zel::openboard
