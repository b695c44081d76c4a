// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QByteArray>
#include <QString>

namespace zel {

// Reads back a saved conversation: at most maxBytes from the start of the
// file, the rest left unread; fileSize, when given, receives the file's whole
// length. Only a regular file is read, and opening never waits (a pipe
// without a writer would hold the window in open()): a folder, pipe, device
// or socket gives "File access denied", as does every other file that cannot
// be read. Failures are mapped as every other file step of the tool maps them.
// With pipes, a pipe is read too (see InputFile::acceptPipes).
IoError readConversation(const QString &path, qsizetype maxBytes, QByteArray &bytes,
                         qint64 *fileSize = nullptr, bool pipes = false);

// Why a file of size bytes is no conversation when one holds at most limit
// bytes: the window's message, with both numbers.
QString conversationTooLongText(qint64 size, qsizetype limit);

} // namespace zel
