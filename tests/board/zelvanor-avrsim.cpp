// SPDX-License-Identifier: MIT
// zelvanor-avrsim: the open board's firmware on a simulated ATmega328P,
// served on a pseudo-terminal for end-to-end tests, its bus driven from a
// scenario file. Not installed. It speaks the same lines on standard output
// as zelvanor-sim ("ready <terminal>", "cmd <HH>", "sent <N>"), so the same
// test helpers run it.

#include "openboard.h"

#include "analysis/dump.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

using namespace zel;
using namespace zel::openboard;

namespace {

constexpr char Help[] =
    "Usage: zelvanor-avrsim --link PATH [options]\n"
    "\n"
    "Runs the open board's firmware (zelvanor-board.elf) on a simulated\n"
    "ATmega328P at 16 MHz, in step with the clock, on a pseudo-terminal\n"
    "published as a symbolic link at PATH. Each \"Start\" (0x55) the firmware\n"
    "receives sets the bus master going: the scenario's events are played on\n"
    "SDA (PC4) and SCL (PC5), 1 ms after the command.\n"
    "\n"
    "Options:\n"
    "  --link PATH        where to publish the terminal (required)\n"
    "  --scenario FILE    scenario file (default: sim/scenarios/eeprom.txt)\n"
    "  --clock HZ         bus clock with equal halves (default 100000)\n"
    "  --fast-minimum     Fast-mode minimum timing (1.3 us low, 0.6 us high)\n"
    "  --elf FILE         the firmware (default: the build's zelvanor-board.elf)\n"
    "  --with-parent      end when the process that started it ends\n"
    "  -h, --help         this text\n"
    "\n"
    "Standard output: \"ready <terminal>\", then \"cmd <HH>\" for each byte\n"
    "received and \"sent <N>\" after each reply of N bytes.";

volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "zelvanor-avrsim: %s\n", qPrintable(message));
    std::exit(2);
}

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString link, scenarioPath = QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios/eeprom.txt");
    QString elf = QStringLiteral(ZELVANOR_BOARD_ELF);
    double clock = 100e3;
    bool fastMinimum = false, withParent = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() {
            if (i + 1 >= args.size())
                die(QStringLiteral("%1 wants a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--link"))
            link = value();
        else if (a == QLatin1String("--scenario"))
            scenarioPath = value();
        else if (a == QLatin1String("--elf"))
            elf = value();
        else if (a == QLatin1String("--clock")) {
            bool ok = false;
            clock = value().toDouble(&ok);
            if (!ok || clock < 1000 || clock > 4e6)
                die(QStringLiteral("--clock wants a frequency in hertz from 1000 to 4000000"));
        } else if (a == QLatin1String("--fast-minimum"))
            fastMinimum = true;
        else if (a == QLatin1String("--with-parent"))
            withParent = true;
        else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::puts(Help);
            return 0;
        } else
            die(QStringLiteral("unknown option '%1'; see --help").arg(a));
    }
    if (link.isEmpty())
        die(QStringLiteral("--link PATH is required; see --help"));
    QString error;
    const auto scenario = scenarioFromFile(scenarioPath, &error);
    if (!scenario)
        die(QStringLiteral("%1: %2").arg(scenarioPath, error));
    auto board = SimulatedBoard::load(elf, &error);
    if (!board)
        die(error + QStringLiteral(" (build the firmware first: it needs avr-gcc)"));
    const BusTiming timing = fastMinimum ? BusTiming::fastMinimum() : BusTiming::symmetric(clock);

    struct sigaction action{};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (withParent) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0;
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        die(QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // Held open so that the terminal keeps its settings between the tool's opens.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        die(QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(name)));
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    const QByteArray linkPath = QFile::encodeName(link);
    QDir().mkpath(QFileInfo(link).absolutePath());
    const QByteArray temporary = linkPath + ".new-" + QByteArray::number(getpid());
    ::unlink(temporary.constData());
    if (symlink(name, temporary.constData()) != 0 || rename(temporary.constData(), linkPath.constData()) != 0)
        die(QStringLiteral("cannot create %1: %2").arg(link, QString::fromLocal8Bit(strerror(errno))));
    std::printf("ready %s\n", name);
    std::fflush(stdout);

    using Wall = std::chrono::steady_clock;
    const Wall::time_point begun = Wall::now();
    const uint64_t cycle0 = board->cycle();
    size_t written = 0;
    size_t repliesOut = 0;
    QByteArray out;
    int status = 0;
    while (!g_stop) {
        const double elapsed = std::chrono::duration<double>(Wall::now() - begun).count();
        const uint64_t target = cycle0 + uint64_t(elapsed * CpuHz);
        // In steps of a millisecond at most, so that the line is served in time.
        while (board->cycle() < target)
            board->runUntil(std::min(target, board->cycle() + SimulatedBoard::cycles(0.001)));

        const std::vector<uint8_t> &sent = board->received();
        if (sent.size() > written) {
            out.append(reinterpret_cast<const char *>(sent.data() + written), qsizetype(sent.size() - written));
            written = sent.size();
            while (written / dump::Size > repliesOut) {
                ++repliesOut;
                std::printf("sent %zu\n", dump::Size);
                std::fflush(stdout);
            }
        }
        if (!out.isEmpty()) {
            const ssize_t n = ::write(master, out.constData(), size_t(out.size()));
            if (n > 0)
                out.remove(0, qsizetype(n));
        }
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 1);
        if (ready < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t bytes[64];
            const ssize_t n = ::read(master, bytes, sizeof bytes);
            for (ssize_t i = 0; i < n; ++i) {
                char line[16];
                std::snprintf(line, sizeof line, "cmd %02X", bytes[i]);
                say(line);
                const uint64_t now = board->cycle();
                board->sendByte(now, bytes[i]);
                if (bytes[i] == 0x55) {
                    BusDriver bus(*board, timing, now + SimulatedBoard::cycles(0.002));
                    for (const sim::BusEvent &e : scenario->events)
                        bus.play(e);
                    bus.release();
                }
            }
        }
    }
    char target[4096];
    const ssize_t n = readlink(linkPath.constData(), target, sizeof target);
    if (n >= 0 && QByteArray(target, int(n)) == QByteArray(name))
        ::unlink(linkPath.constData());
    ::close(master);
    ::close(slave);
    return status;
}
