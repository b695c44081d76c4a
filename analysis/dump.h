// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zel {

// The board's reply to "Get I2C": 1020 bytes of event records, then the
// program counter (high byte first), R19, R20, R21 and a checksum.
namespace dump {
inline constexpr size_t EventAreaSize = 1020;
inline constexpr size_t PcHigh = 1020;
inline constexpr size_t PcLow = 1021;
inline constexpr size_t R19 = 1022;
inline constexpr size_t R20 = 1023;
inline constexpr size_t R21 = 1024;
inline constexpr size_t Checksum = 1025;
inline constexpr size_t Size = 1026;
inline constexpr uint8_t ChecksumSeed = 0x2D;

// Record kinds: the high nibble of a record's first byte.
inline constexpr uint8_t KindNothing = 0x00;
inline constexpr uint8_t KindStart = 0x10;
inline constexpr uint8_t KindStop = 0x20;
inline constexpr uint8_t KindByte = 0x40; // two bytes: flags, then data
inline constexpr uint8_t KindBufferFull = 0x80;
inline constexpr uint8_t NackBit = 0x04;  // in a byte record's flag byte

// 0x2D plus the bytes at offsets 0..1024, modulo 256.
inline uint8_t checksum(std::span<const uint8_t, Size> bytes)
{
    uint8_t s = ChecksumSeed;
    for (size_t k = 0; k < Checksum; ++k)
        s = uint8_t(s + bytes[k]);
    return s;
}
} // namespace dump

} // namespace zel
