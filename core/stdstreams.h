// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

namespace zel {

// A command-line tool's standard streams and what it tells about a path,
// where the systems differ: stdstreams_posix.cpp and stdstreams_win.cpp.

// Standard output carries the bytes exactly as written (no line ends added
// on Windows), and a reader that went away shows as a failed write instead
// of ending the program (SIGPIPE ignored on Linux).
void prepareStandardStreams();

// Writes all of bytes to standard output: 0, or an errno value (EPIPE,
// ENOSPC, EIO...) of the failure. A Windows console gets the text as UTF-8
// decoded.
int writeStandardOutput(QByteArrayView bytes);

// Writes text to standard error, as far as it can.
void writeStandardError(const QString &text);

// Standard error is a terminal (a console on Windows), where a person
// watches: a long run may show its progress there.
bool standardErrorIsTerminal();

// What stands at path, which is no regular file, for a message that refuses
// it: "it is a folder", "it is a named pipe, not a file"...
QString notAFileText(const QString &path);

} // namespace zel
