// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace zel {

// Config.ini: one port number as text, read leniently, written as digits and CR LF.

struct ConfigNumber {
    bool valid = true;   // false: "Invalid numeric input"
    uint8_t value = 0;   // low 8 bits of the number (0 for an empty file)
};

// The most leading filler that is skipped before the number (or a Ctrl-Z).
// Any real Config.ini is far shorter; one of gigabytes of blanks is an
// invalid number once this much has been read, instead of holding start-up
// for ever. Only a regular file is read at all.
constexpr qsizetype maxConfigFiller = qsizetype(1) << 20;

// Reads the number from the file's bytes (Ctrl-Z ends the file, leading
// bytes 0x00..0x20 are skipped up to maxConfigFiller of them, the number
// text is at most 32 bytes).
ConfigNumber parseConfig(QByteArrayView bytes);

// The bytes that a save writes for port: decimal digits, CR, LF.
QByteArray formatConfig(uint8_t port);

// Sets port only when the file was read and holds a valid number.
IoError readConfigFile(const QString &path, uint8_t &port);
IoError writeConfigFile(const QString &path, uint8_t port);

// The executable's directory followed by "Config.ini".
QString configPathFor(const QString &executablePath);

} // namespace zel
