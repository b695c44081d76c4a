// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string_view>

namespace zel {

// The capture firmware's source, line for line as the board's programmer
// wrote it; PcLineTable maps program counters 96..227 to its lines.
inline constexpr size_t ListingLines = 232;
extern const std::array<std::string_view, ListingLines> FirmwareListing;

inline constexpr uint16_t FirstTracedPc = 96;
inline constexpr uint16_t LastTracedPc = 227;
extern const std::array<uint16_t, LastTracedPc - FirstTracedPc + 1> PcLineTable;

// What the listing trace shows for a program counter.
struct ListingTrace {
    int markedLine = -1;  // -1: the program counter is outside the table
    QString markedText;   // "-->" in place of the line's first four characters
    QString caption;      // Label1: "PC = 123", or with "  (Nieobsługiwana wartość)"
};

ListingTrace traceListing(uint16_t devicePC);

// The unmarked listing as text lines, built once and shared by every copy.
const QStringList &firmwareListingLines();

// The 232 listing lines as the view holds them after the trace.
QStringList tracedListing(uint16_t devicePC);

} // namespace zel
