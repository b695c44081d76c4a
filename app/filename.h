// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zel {

// A file name as the system holds it, and as text. Linux names are bytes,
// not always UTF-8: a byte that is no part of valid UTF-8 becomes the lone
// surrogate U+DC80 to U+DCFF and turns back into that byte, so that every
// name read from the command line or a folder opens the same file again.
// Qt's own QFile::encodeName and decodeName replace such bytes with U+FFFD
// and so name another file: every name that meets the system goes through
// this pair instead.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameToBytes(QStringView name);

// A byte carried by fileNameFromBytes, or -1 for any other character.
int escapedByte(char16_t c);

} // namespace zel
