// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

namespace zel {

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb &) const = default;
};

inline constexpr Rgb VerdictOkColour{0, 200, 0};
inline constexpr Rgb VerdictErrorColour{255, 0, 0};

// Everything the window shows about one dump.
struct DecodedDump {
    QStringList events;   // "I2C Start", "I2C &HA0 Ack", ... in scan order
    uint16_t devicePC = 0;
    QString r19, r20, r21; // "R19 = 18"
    bool crcOk = false;
    QString verdict;       // "CRC Ok" or "CRC Error"
    Rgb verdictColour{};
};

// Decodes offsets 0..1025 of a capture; depends on these bytes alone.
DecodedDump decodeDump(std::span<const uint8_t, dump::Size> bytes);

} // namespace zel
