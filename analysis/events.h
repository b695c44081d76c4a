// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace zel {

enum class EventKind : uint8_t { Nothing, Start, Stop, Byte, BufferFull };

// One record of the event area that has a line in the event list.
struct BusEvent {
    uint16_t offset = 0; // where the record starts in the dump
    EventKind kind = EventKind::Nothing;
    uint8_t value = 0;   // the transferred byte (Byte only)
    bool nack = false;   // its acknowledge bit was high (Byte only)
    bool operator==(const BusEvent &) const = default;
};

// The records of the event area in scan order, one for each line of the
// event list; kinds without a line are skipped.
std::vector<BusEvent> decodeEvents(std::span<const uint8_t, dump::Size> bytes);

// The event list's line for an event: "I2C Start", "I2C &HA0 Ack", ...
QString eventText(const BusEvent &event);

} // namespace zel
