// SPDX-License-Identifier: MIT
#pragma once

#include "app/ioerror.h"

#include <QByteArray>
#include <QString>

namespace zel {

// Reads back a saved conversation: at most maxBytes from the start of the
// file, the rest left unread. Failures are mapped as every other file step
// of the tool maps them (a folder gives "File access denied").
IoError readConversation(const QString &path, qsizetype maxBytes, QByteArray &bytes);

} // namespace zel
