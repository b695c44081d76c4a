// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// Where the decoder reads its input, as the systems differ:
// toolio_posix.cpp and toolio_win.cpp.
namespace zel::tool {

// The program's arguments as the user typed them: on Linux every byte of a
// file name kept (see fileNameFromBytes), on Windows the wide command line,
// which holds letters that the ANSI code page of argv cannot.
QStringList commandLineArguments(int argc, char *argv[]);

// Makes the standard streams carry bytes as they are, no line end
// translated, no Ctrl-Z taken for the end.
void useBinaryStandardStreams();

// Fills as much of buffer as the file at path (standard input for "-")
// holds; the rest is left as it was. size receives the length of a regular
// file, -1 for anything else. Returns errno of a failure, or 0.
int readInput(const QString &path, std::span<uint8_t> buffer, qint64 &size);

} // namespace zel::tool
