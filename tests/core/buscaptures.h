// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <array>
#include <cstdint>

namespace zel::test {

using Dump = std::array<uint8_t, dump::Size>;

// A dump whose event area holds a line of bus events, written as the board
// records them:
//   S  Start          P  Stop          F  "Buffer Full"
//   HH a byte, acknowledged            HHn  the same, not acknowledged
//   -  a "Nothing" record              ?  a record of a kind without a line
// The rest of the event area holds "Nothing" records; the program counter
// and registers follow, then a checksum that matches unless told otherwise.
inline Dump captureOf(const QByteArray &events, uint16_t pc = 123, std::array<uint8_t, 3> registers = {18, 160, 4},
                      bool checksumOk = true)
{
    Dump d{};
    size_t at = 0;
    auto put = [&](uint8_t b) {
        if (at >= dump::EventAreaSize)
            qFatal("captureOf: the events do not fit the event area: %s", events.left(60).constData());
        d[at++] = b;
    };
    for (const QByteArray &item : events.simplified().split(' ')) {
        if (item.isEmpty()) {
            continue;
        } else if (item == "S") {
            put(dump::KindStart);
        } else if (item == "P") {
            put(dump::KindStop);
        } else if (item == "F") {
            put(dump::KindBufferFull);
        } else if (item == "-") {
            put(dump::KindNothing);
        } else if (item == "?") {
            put(0x37);
        } else {
            const bool nack = item.endsWith('n');
            bool ok = false;
            const uint value = item.left(2).toUInt(&ok, 16);
            if (!ok || item.size() != (nack ? 3 : 2))
                qFatal("captureOf: cannot read \"%s\"", item.constData());
            put(uint8_t(dump::KindByte | (nack ? dump::NackBit : 0) | (value & 1)));
            put(uint8_t(value & 0xFE));
        }
    }
    d[dump::PcHigh] = uint8_t(pc >> 8);
    d[dump::PcLow] = uint8_t(pc);
    d[dump::R19] = registers[0];
    d[dump::R20] = registers[1];
    d[dump::R21] = registers[2];
    d[dump::Checksum] = uint8_t(dump::checksum(d) + (checksumOk ? 0 : 1));
    return d;
}

} // namespace zel::test
