// SPDX-License-Identifier: MIT
#pragma once

// What the lenses share to put bytes into words.

#include "analysis/devices.h"
#include "analysis/transactions.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <vector>

// The words of meanings, states and address book problems. The window
// installs a translator and shows them in its language; the command-line
// tools install none and print them as written here.
struct DeviceTexts {
    Q_DECLARE_TR_FUNCTIONS(DeviceTexts)
};

namespace zel {

QString hex2(uint8_t v);          // "0A"
QString hexWord(uint32_t v);      // "0x000A"
QString hexAddress(uint8_t v);    // "0x0A"
QString hexBytes(const std::vector<uint8_t> &bytes); // "0A 0B"
QString bits(uint8_t v);          // "0000 1010"
QString countOf(size_t n, const char *one, const char *many);
QString byteCount(size_t n);      // "1 byte", "2 bytes", translated
QString celsiusText(double c);    // "21.5 °C"
bool isHexDigit(QChar c);

// The bytes of a segment.
std::vector<uint8_t> valuesOf(const Segment &s);
// The bytes of a write segment the device took: up to its first Nack.
size_t acceptedBytes(const Segment &s);
// Adds to an operation's note, "; " between notes.
void addNote(DeviceOperation &op, const QString &note);
// An operation whose meaning cannot be told, and why.
DeviceOperation unreadable(const QString &reason, std::vector<uint8_t> data = {});

} // namespace zel
