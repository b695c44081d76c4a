// SPDX-License-Identifier: MIT
#pragma once

#include "board.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace zel::sim {

// Where the simulated board meets the tool. Linux (line_posix.cpp): a
// pseudo-terminal, published as a symbolic link where the tool looks for
// COMn. Windows (line_win.cpp), which has no pseudo-terminals: a COM port,
// one end of a null-modem pair whose other end the tool opens.
struct LineOptions {
    QString link;      // Linux: publish the terminal here instead of ports/COM<port>
    uint port = 1;     // the n of COMn
    bool withParent = false; // end when the process that started the simulator ends
};

// The help's paragraph on the line, and the help of --port and --link.
extern const char LineDescription[];
extern const char PortOptionHelp[];
extern const char LinkOptionHelp[];

// Opens the line, says "ready", then answers the tool until told to stop
// (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, a closed
// console) or until the board vanishes. Returns the exit status.
int serveBoard(std::vector<std::vector<uint8_t>> replies, const Faults &faults, const LineOptions &options);

// Standard error and exit; a line on standard output, flushed at once.
[[noreturn]] void die(int status, const QString &message);
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zel::sim
