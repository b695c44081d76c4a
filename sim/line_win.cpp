// SPDX-License-Identifier: MIT
#include "line.h"

#include "link/portdiagnostics.h"
#include "link/portlink.h"
#include "link/serialport.h"

#include <QCoreApplication>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>

namespace zel::sim {

const char LineDescription[] =
    "Simulated I2C capture board on a COM port.\n"
    "\n"
    "Windows has no pseudo-terminals: the simulator serves COM<n>, one end of a\n"
    "null-modem pair (a virtual pair such as com0com's, or two real ports with a\n"
    "null-modem cable), and the tool opens the other end. The port is opened\n"
    "exclusively with the board's line, as the tool opens its own. Ctrl+C,\n"
    "Ctrl+Break or closing the console ends the simulator.";
const char PortOptionHelp[] = "Serve COM<n>, one end of a null-modem pair (default 1).";
const char LinkOptionHelp[] = "Linux only: publish the pseudo-terminal's link at <path>.";

namespace {

std::atomic<bool> g_stop{false};

BOOL WINAPI onConsoleEvent(DWORD)
{
    g_stop = true;
    return TRUE;
}

// The process that started this one, to be watched; none when it is gone
// already or Windows will not let it be watched.
HANDLE openParent()
{
    const DWORD self = GetCurrentProcessId();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
}

bool parentEnded(HANDLE parent)
{
    return parent && WaitForSingleObject(parent, 0) == WAIT_OBJECT_0;
}

} // namespace

int serveBoard(std::vector<std::vector<uint8_t>> replies, const Faults &faults, const LineOptions &options)
{
    if (!options.link.isEmpty())
        die(2, QStringLiteral("--link publishes a pseudo-terminal, which Windows does not have: serve one end of a "
                              "null-modem pair with --port N"));
    if (faults.deafAfterOpen)
        die(2, QStringLiteral("--deaf-after-open sees the tool open a pseudo-terminal, which Windows does not have"));
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    HANDLE parent = nullptr;
    if (options.withParent) {
        parent = openParent();
        if (!parent)
            return 0;
    }

    // The same serial layer as the tool's, so the line and the exclusive
    // use are the same on both ends.
    const PortLink names(QCoreApplication::applicationDirPath());
    const QString portName = QStringLiteral("COM") + QString::number(options.port);
    const QString device = names.devicePath(uint8_t(options.port));
    SerialPort port;
    if (!port.open(device))
        die(1, openFailureText(portName, device, port.error()));
    say("ready %s", qPrintable(portName));

    Board board(std::move(replies), faults, Clock::now());
    int status = 0;
    while (!g_stop && !parentEnded(parent)) {
        bool busy = false;
        const Clock::time_point now = Clock::now();
        const std::span<const uint8_t> chunk = board.due(now);
        if (board.vanished()) {
            port.close();
            say("vanished");
            return 0;
        }
        if (!chunk.empty()) {
            // Returns once the bytes are on the line.
            port.send(chunk.data(), chunk.size());
            board.sent(chunk.size(), now);
            busy = true;
        }
        for (size_t length : board.takeFinished())
            say("sent %llu", static_cast<unsigned long long>(length));

        uint8_t bytes[64];
        const size_t n = port.read(bytes, sizeof bytes);
        const Clock::time_point received = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            say("cmd %02X", bytes[i]);
            board.command(bytes[i], received);
        }
        if (port.wentAway()) {
            std::fprintf(stderr, "zelvanor-sim: %s went away\n", qPrintable(portName));
            status = 1;
            break;
        }
        // Polled: a synchronous port has no wait for "a byte came or the
        // next one falls due". The board paces itself by the clock, so a
        // late turn only sends more at once, never faster than the line.
        if (!busy && n == 0) {
            DWORD sleepMs = 5;
            if (const auto wake = board.nextWake()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - Clock::now()).count();
                sleepMs = DWORD(std::clamp<long long>(left, 0, 5));
            }
            Sleep(std::max<DWORD>(sleepMs, 1));
        }
    }
    if (parent)
        CloseHandle(parent);
    port.close();
    return status;
}

} // namespace zel::sim
