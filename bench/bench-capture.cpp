// SPDX-License-Identifier: MIT
// bench-capture: how soon zelvanor-capture puts "Get I2C" on the line after
// it is started, and when its capture ends after that command. The board's
// side is a pseudo-terminal held here, so the command is timed where it
// arrives. Prints one figure a line, "name: value unit (note)"; judges none
// of them, and exits non-zero only when the benchmark cannot run.

#include "analysis/dump.h"
#include "bench/median.h"
#include "link/acquisition.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int WarmUpRuns = 2;
constexpr int Runs = 11;
constexpr double StartTargetMs = 30.0;
constexpr double EndTargetMs = 1000.0;
constexpr double EndToleranceMs = 10.0;
constexpr int RunDeadlineMs = 10000;

[[noreturn]] void cannotRun(const std::string &why)
{
    std::fprintf(stderr, "bench-capture: %s\n", why.c_str());
    std::exit(1);
}

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

using zel::bench::median;

void figure(const char *name, const std::vector<double> &values, const char *note)
{
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::printf("%s: %.2f ms (%s; median of %zu runs, min %.2f, max %.2f)\n", name, median(values), note,
                values.size(), *lo, *hi);
    std::fflush(stdout);
}

// The board's end of a pseudo-terminal; the terminal side stays open here so
// that it keeps existing between the tool's runs.
struct BoardSide {
    int master = -1;
    int holder = -1;
    std::string terminal;

    BoardSide()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            cannotRun(std::string("no pseudo-terminal: ") + std::strerror(errno));
        terminal = ptsname(master);
        holder = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (holder < 0)
            cannotRun("cannot open " + terminal + ": " + std::strerror(errno));
        termios raw{};
        tcgetattr(holder, &raw);
        cfmakeraw(&raw);
        tcsetattr(holder, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
};

// A dump whose checksum matches, so that the tool ends with 0.
std::array<uint8_t, zel::dump::Size> reply()
{
    std::array<uint8_t, zel::dump::Size> d{};
    d[0] = zel::dump::KindStart;
    d[1] = zel::dump::KindByte;
    d[2] = 0xA0;
    d[3] = zel::dump::KindStop;
    d[zel::dump::PcLow] = 150;
    d[zel::dump::Checksum] = zel::dump::checksum(d);
    return d;
}

struct Times {
    double command = 0; // spawn to the command's arrival
    double decode = 0;  // command to the first byte of the decode
    double exit = 0;    // command to the end of the process
};

Times runOnce(BoardSide &board)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        cannotRun(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = ZELVANOR_CAPTURE;
    std::vector<char *> argv{const_cast<char *>(program.c_str()), const_cast<char *>("--port"),
                             board.terminal.data(), nullptr};

    // Whatever an earlier run left on the line is not this run's command.
    uint8_t stale[4096];
    while (::read(board.master, stale, sizeof stale) > 0) {
    }

    pid_t pid = 0;
    const double spawned = nowMs();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        cannotRun("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    double command = -1, decode = -1;
    bool outputEnded = false;
    const auto dump = reply();
    while (!outputEnded) {
        pollfd p[2] = {{board.master, POLLIN, 0}, {out[0], POLLIN, 0}};
        if (poll(p, 2, RunDeadlineMs) <= 0)
            cannotRun("zelvanor-capture neither sent a command nor ended within 10 s");
        const double at = nowMs();
        if (p[0].revents & POLLIN) {
            uint8_t bytes[64];
            const ssize_t n = ::read(board.master, bytes, sizeof bytes);
            if (command < 0 && n > 0 && std::find(bytes, bytes + n, zel::CmdGetI2C) != bytes + n) {
                command = at;
                if (::write(board.master, dump.data(), dump.size()) != ssize_t(dump.size()))
                    cannotRun("cannot send the reply");
            }
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char text[65536];
            const ssize_t n = ::read(out[0], text, sizeof text);
            if (n > 0 && decode < 0)
                decode = at;
            if (n <= 0)
                outputEnded = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ended = nowMs();
    ::close(out[0]);
    if (command < 0 || decode < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        cannotRun("zelvanor-capture did not take a whole capture (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
    return {command - spawned, decode - command, ended - command};
}

// The blind time of a run of captures, zelvanor-capture --repeat: the time
// the bus goes unwatched between the end of one capture (1000 ms after its
// command) and the next "Get I2C" on the line; and, within it, the time from
// the capture's decode on standard output to that command.
struct BlindTimes {
    std::vector<double> afterEnd, afterDecode;
};

BlindTimes blindTimes(BoardSide &board, int captures)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        cannotRun(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = ZELVANOR_CAPTURE;
    std::string count = std::to_string(captures);
    std::vector<char *> argv{const_cast<char *>(program.c_str()), const_cast<char *>("--port"), board.terminal.data(),
                             const_cast<char *>("--repeat"), count.data(), nullptr};
    uint8_t stale[4096];
    while (::read(board.master, stale, sizeof stale) > 0) {
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        cannotRun("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::vector<double> blind, afterEnd;
    double decoded = -1; // the last capture's decode began here
    double commanded = -1; // the last command arrived here
    bool waitingForDecode = false;
    bool outputEnded = false;
    const auto dump = reply();
    while (!outputEnded) {
        pollfd p[2] = {{board.master, POLLIN, 0}, {out[0], POLLIN, 0}};
        if (poll(p, 2, RunDeadlineMs) <= 0)
            cannotRun("zelvanor-capture --repeat stalled for 10 s");
        const double at = nowMs();
        // A decode and the next command seen at once: the decode came first.
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char text[65536];
            const ssize_t n = ::read(out[0], text, sizeof text);
            if (n > 0 && waitingForDecode) {
                decoded = at;
                waitingForDecode = false;
            }
            if (n <= 0)
                outputEnded = true;
        }
        if (p[0].revents & POLLIN) {
            uint8_t bytes[64];
            const ssize_t n = ::read(board.master, bytes, sizeof bytes);
            if (n > 0 && std::find(bytes, bytes + n, zel::CmdGetI2C) != bytes + n) {
                if (decoded >= 0) {
                    blind.push_back(at - decoded);
                    afterEnd.push_back(at - commanded - EndTargetMs);
                }
                commanded = at;
                waitingForDecode = true;
                if (::write(board.master, dump.data(), dump.size()) != ssize_t(dump.size()))
                    cannotRun("cannot send the reply");
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(out[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || int(blind.size()) != captures - 1)
        cannotRun("zelvanor-capture --repeat did not take every capture (" + std::to_string(blind.size() + 1) + " of "
                  + std::to_string(captures) + ", exit status " + std::to_string(WEXITSTATUS(status)) + ")");
    return {afterEnd, blind};
}

// Spawn to exit of a program that does nothing else: `zelvanor-capture
// --version` (loading, Qt start-up and option parsing, the floor under the
// start-up figure) and /bin/true (what starting any process costs here).
struct SpawnTimes {
    double elapsed = 0;
    double cpu = 0; // processor time the process used, user and system
};

SpawnTimes spawnToExit(const std::string &program, const char *argument)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str()), const_cast<char *>(argument), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const double spawned = nowMs();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        cannotRun("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double elapsed = nowMs() - spawned;
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return {elapsed, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

} // namespace

int main()
{
    BoardSide board;
    std::fprintf(stderr, "  %d runs of zelvanor-capture --port %s, one second each\n", WarmUpRuns + Runs,
                 board.terminal.c_str());
    std::vector<double> command, decode, exit, version, versionCpu, trueRun;
    for (int run = 0; run < WarmUpRuns + Runs; ++run) {
        const Times t = runOnce(board);
        const SpawnTimes v = spawnToExit(ZELVANOR_CAPTURE, "--version");
        const SpawnTimes bare = spawnToExit("/bin/true", nullptr);
        if (run < WarmUpRuns)
            continue;
        command.push_back(t.command);
        decode.push_back(t.decode);
        exit.push_back(t.exit);
        version.push_back(v.elapsed);
        versionCpu.push_back(v.cpu);
        trueRun.push_back(bare.elapsed);
    }
    char note[256];
    std::snprintf(note, sizeof note,
                  "target <= %.0f ms; from posix_spawn of the tool to its Get I2C byte read on the board's side", StartTargetMs);
    figure("capture-start-to-command", command, note);
    figure("capture-version-exit", version,
           "from posix_spawn to the end of zelvanor-capture --version: loading, Qt start-up and option parsing alone");
    figure("capture-version-cpu", versionCpu,
           "processor time of that run; the rest of its elapsed time it waited for a processor or the disk");
    figure("spawn-true-exit", trueRun, "from posix_spawn to the end of /bin/true: starting any process on this machine");
    std::snprintf(note, sizeof note,
                  "target %.0f +- %.0f ms; from the command to the first byte of the text decode on standard output",
                  EndTargetMs, EndToleranceMs);
    figure("capture-end-after-command", decode, note);
    figure("capture-exit-after-command", exit, "from the command to the end of the process, port released");
    std::fprintf(stderr, "  zelvanor-capture --repeat %d --port %s\n", Runs + 1, board.terminal.c_str());
    const BlindTimes blind = blindTimes(board, Runs + 1);
    figure("capture-blind-time", blind.afterEnd,
           "target <= 5 ms; --repeat: from a capture's end, 1000 ms after its command, to the next Get I2C on the line");
    figure("capture-decode-to-next-command", blind.afterDecode,
           "--repeat: from a capture's decode on standard output to the next Get I2C on the line");
    return 0;
}
