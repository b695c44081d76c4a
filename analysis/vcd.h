// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"

#include <QByteArray>
#include <cstdint>
#include <span>

namespace zel {

// The bus rates a waveform can be rebuilt at, in Hz: up to the fastest
// I2C mode. Front ends check a user's rate against these.
inline constexpr uint32_t VcdMinBusRate = 1;
inline constexpr uint32_t VcdMaxBusRate = 5'000'000;

// A Value Change Dump of the two bus wires, scl and sda, rebuilt from the
// dump's event order at a nominal bus rate (one SCL period per bit), plus a
// one-bit buffer_full that is high for half a bit period at every "Buffer
// Full" mark. The same bytes and rate always give the same text. A rate
// outside VcdMinBusRate..VcdMaxBusRate gives an empty array.
QByteArray renderVcd(std::span<const uint8_t, dump::Size> bytes, uint32_t busRate);

} // namespace zel
