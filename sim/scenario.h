// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::sim {

struct BusEvent {
    enum class Kind { Start, Stop, Byte, BufferFull };
    Kind kind = Kind::Start;
    uint8_t value = 0; // the transferred byte, for Kind::Byte
    bool nack = false;
};

// What the board saw on the bus and the state it reports with it.
struct Scenario {
    std::vector<BusEvent> events;
    uint16_t pc = 0;
    uint8_t r19 = 0;
    uint8_t r20 = 0;
    uint8_t r21 = 0;
};

// Reads the text form, one item per line, '#' starting a comment:
//   start | stop | full | byte HH [ack|nack] | pc N | r19 N | r20 N | r21 N
// HH is hexadecimal; N is decimal, or hexadecimal with a 0x prefix.
// On a bad line returns nothing and sets *error to "line L: ...".
std::optional<Scenario> parseScenario(const QString &text, QString *error);

// The board's reply to "Get I2C": the events as records, 0x00 up to the end
// of the event area, then the program counter, the registers and the
// checksum. When the events do not all fit, the ones that do are followed by
// the Buffer Full mark.
std::array<uint8_t, dump::Size> buildDump(const Scenario &scenario);

} // namespace zel::sim
