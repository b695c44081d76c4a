#pragma once

#include "analysis/dump.h"

#include <QByteArray>
#include <cstdint>
#include <span>

namespace zel {

// A Value Change Dump of the two bus wires, scl and sda, rebuilt from the
// dump's event order at a nominal bus rate, plus a one-bit buffer_full.
QByteArray renderVcd(std::span<const uint8_t, dump::Size> bytes, uint32_t busRate);

} // namespace zel
