// SPDX-License-Identifier: MIT
// zelvanor-sim: a stand-in for the I2C capture board on a pseudo-terminal.
// It publishes the terminal as a symbolic link that the tool opens as COMn,
// answers "Get I2C" with a device dump built from a scenario at the board's
// line rate, and can misbehave in the ways the tool must survive.

#include "board.h"
#include "scenario.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace zel;
using namespace zel::sim;

namespace {

constexpr char Description[] =
    "Simulated I2C capture board on a pseudo-terminal.\n"
    "\n"
    "The terminal is published as a symbolic link, by default ports/COM<n> beside\n"
    "this executable, which is where the tool looks for COMn; an existing link\n"
    "there is replaced, unless another simulator still publishes it: then this\n"
    "one refuses to start and names that one's process. The link is removed\n"
    "when the simulator ends (also on SIGINT and SIGTERM). The line runs at 1600\n"
    "characters per second, as the board's 19200 baud with odd parity and two\n"
    "stop bits does.\n"
    "\n"
    "Commands: 0x55 (Start) captures, nothing is sent back; 0x17 (Get I2C) is\n"
    "answered with the 1026-byte device dump built from the scenario. A Get I2C\n"
    "that arrives while a reply is going out is answered after it.\n"
    "\n"
    "Standard output, one line each, flushed at once:\n"
    "  ready <terminal>   the link exists and the board listens\n"
    "  cmd <HH>           a byte received from the tool, in hexadecimal\n"
    "  sent <N>           a reply of N bytes (stray bytes included) has gone out\n"
    "  vanished           --vanish-after struck; the simulator exits\n"
    "\n"
    "Scenario files hold one item a line ('#' starts a comment):\n"
    "  start | stop | full | byte HH [ack|nack] | pc N | r19 N | r20 N | r21 N\n"
    "HH is hexadecimal; N decimal or 0x-hexadecimal. Built-in scenarios:\n"
    "eeprom (the default), temperature, scan, clock.\n"
    "\n"
    "Several --scenario (or several --replay) options are answered in turn, one\n"
    "a Get I2C, the first again after the last. --nack-every N puts a Nack on\n"
    "the first written data byte of every N-th reply (the checksum matching),\n"
    "as a device that refuses a byte now and then.";

volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

[[noreturn]] void die(int status, const QString &message)
{
    std::fprintf(stderr, "zelvanor-sim: %s\n", qPrintable(message));
    std::exit(status);
}

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

size_t countOption(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const qulonglong value = parser.value(name).toULongLong(&ok);
    if (!ok)
        die(2, QStringLiteral("--%1 wants a whole number, not '%2'").arg(name, parser.value(name)));
    return size_t(value);
}

std::vector<uint8_t> scenarioReply(const QString &nameOrFile)
{
    QString path = nameOrFile;
    if (!QFileInfo(path).isFile()) {
        QString name = nameOrFile;
        if (name.endsWith(QLatin1String(".txt")))
            name.chop(4);
        path = QStringLiteral(":/scenarios/") + name + QStringLiteral(".txt");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QStringList names = QDir(QStringLiteral(":/scenarios")).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        for (QString &n : names)
            n.chop(4);
        die(2, QStringLiteral("no scenario file or built-in scenario '%1'.\n"
                              "Built-in scenarios: %2. Or give the path of a scenario file.")
                   .arg(nameOrFile, names.join(QStringLiteral(", "))));
    }
    QString error;
    const auto scenario = parseScenario(QString::fromUtf8(file.readAll()), &error);
    if (!scenario)
        die(2, QStringLiteral("%1: %2").arg(nameOrFile, error));
    const auto dump = buildDump(*scenario);
    return {dump.begin(), dump.end()};
}

std::vector<uint8_t> replayReply(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        die(2, QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

void writeAll(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            die(1, QStringLiteral("write: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        done += size_t(n);
    }
}

struct Terminal {
    int master = -1;
    int slave = -1;
    QByteArray slavePath;
};

Terminal openTerminal()
{
    Terminal t;
    t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0)
        die(1, QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    char name[128];
    if (ptsname_r(t.master, name, sizeof name) != 0)
        die(1, QStringLiteral("ptsname: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    t.slavePath = name;
    // Holding the terminal side open keeps its raw settings between the
    // tool's opens and spares the master the EIO of a terminal nobody holds.
    t.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.slave < 0)
        die(1, QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(name), QString::fromLocal8Bit(strerror(errno))));
    termios raw{};
    tcgetattr(t.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(t.slave, TCSANOW, &raw);
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    return t;
}

void publishLink(const QString &link, const QByteArray &target)
{
    const QByteArray path = QFile::encodeName(link);
    QDir().mkpath(QFileInfo(link).absolutePath());
    struct stat st{};
    if (lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
        die(2, QStringLiteral("%1 exists and is not a symbolic link").arg(link));
    // Built beside and renamed over, so the tool never sees a half-made link.
    const QByteArray temporary = path + ".new-" + QByteArray::number(getpid());
    ::unlink(temporary.constData());
    if (symlink(target.constData(), temporary.constData()) != 0 || rename(temporary.constData(), path.constData()) != 0)
        die(1, QStringLiteral("cannot create %1: %2").arg(link, QString::fromLocal8Bit(strerror(errno))));
}

// A simulator holds <folder>/.<name>.lock locked while it publishes <name>,
// with its process id inside: a second one for the same link would take the
// board away from the first one's user without a word. The lock dies with
// the process, however it ends. Returns the open lock file.
int claimLink(const QString &link)
{
    const QFileInfo info(link);
    QDir().mkpath(info.absolutePath());
    const QByteArray lockPath = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        die(1, QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(strerror(errno))));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char pid[32] = {};
        const ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
        const QByteArray holder = QByteArray(pid, n > 0 ? int(n) : 0).trimmed();
        die(2, QStringLiteral("%1 is published by another zelvanor-sim%2; stop that one first, or publish this one "
                              "elsewhere with --port or --link")
                   .arg(link, holder.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(QString::fromLatin1(holder))));
    }
    const QByteArray pid = QByteArray::number(getpid()) + '\n';
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        die(1, QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(strerror(errno))));
    return fd;
}

// Another simulator may have taken the name over since; its link stays.
void removeLink(const QString &link, const QByteArray &target)
{
    const QByteArray path = QFile::encodeName(link);
    char buffer[4096];
    const ssize_t n = readlink(path.constData(), buffer, sizeof buffer);
    if (n >= 0 && QByteArray(buffer, int(n)) == target)
        ::unlink(path.constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvanor-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOptions({help, version});
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Publish the link as ports/COM<n> beside this executable (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("link"), QStringLiteral("Publish the link at <path> instead."), QStringLiteral("path")},
        {QStringLiteral("scenario"), QStringLiteral("Built-in scenario name or scenario file (default eeprom); several are answered in turn."), QStringLiteral("name|file"), QStringLiteral("eeprom")},
        {QStringLiteral("replay"), QStringLiteral("Answer Get I2C with the raw bytes of <file> (a saved conversation) instead of a scenario; several are answered in turn."), QStringLiteral("file")},
        {QStringLiteral("nack-every"), QStringLiteral("Put a Nack on the first written data byte of every <n>-th reply."), QStringLiteral("n")},
        {QStringLiteral("write-dump"), QStringLiteral("Write what one Get I2C would receive, faults applied, to <file> (- for standard output) and exit."), QStringLiteral("file")},
        {QStringLiteral("silent"), QStringLiteral("Never answer.")},
        {QStringLiteral("delay"), QStringLiteral("Begin each reply <ms> milliseconds after its command."), QStringLiteral("ms")},
        {QStringLiteral("stray"), QStringLiteral("Send <n> stray bytes 0xFF ahead of each reply."), QStringLiteral("n")},
        {QStringLiteral("bytes"), QStringLiteral("Send only the first <n> bytes of each reply."), QStringLiteral("n")},
        {QStringLiteral("bad-checksum"), QStringLiteral("Send the checksum byte off by one.")},
        {QStringLiteral("extra"), QStringLiteral("Send <n> bytes 0xEE after each reply."), QStringLiteral("n")},
        {QStringLiteral("flood"), QStringLiteral("Send 0x00, 0x01, ... 0xFF, 0x00, ... at full line rate until killed, ignoring commands.")},
        {QStringLiteral("flood-seconds"), QStringLiteral("Flood for <s> seconds only, then answer commands as usual."), QStringLiteral("s")},
        {QStringLiteral("vanish-after"), QStringLiteral("After <n> bytes of a reply (stray bytes included) close the terminal, remove the link and exit, as an unplugged board: bytes the tool has not read yet are lost."), QStringLiteral("n")},
        {QStringLiteral("with-parent"), QStringLiteral("End when the process that started the simulator ends.")},
    });
    // Parsed by hand rather than by process(), whose mistakes end with
    // status 1 and whose usage line shows the path the program was run by.
    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString cause = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("unknown option '%1%2'.")
                  .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), unknown.first());
        die(2, cause + QStringLiteral(" Run 'zelvanor-sim --help' for the options."));
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: zelvanor-sim [options]\n"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (parser.isSet(version)) {
        std::fputs("zelvanor-sim " ZELVANOR_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (!parser.positionalArguments().isEmpty())
        die(2, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    Faults faults;
    faults.silent = parser.isSet(QStringLiteral("silent"));
    faults.badChecksum = parser.isSet(QStringLiteral("bad-checksum"));
    if (parser.isSet(QStringLiteral("delay")))
        faults.delay = std::chrono::milliseconds(countOption(parser, QStringLiteral("delay")));
    if (parser.isSet(QStringLiteral("stray")))
        faults.stray = countOption(parser, QStringLiteral("stray"));
    if (parser.isSet(QStringLiteral("bytes")))
        faults.bytes = countOption(parser, QStringLiteral("bytes"));
    if (parser.isSet(QStringLiteral("extra")))
        faults.extra = countOption(parser, QStringLiteral("extra"));
    if (parser.isSet(QStringLiteral("vanish-after")))
        faults.vanishAfter = countOption(parser, QStringLiteral("vanish-after"));
    faults.flood = parser.isSet(QStringLiteral("flood"));
    if (parser.isSet(QStringLiteral("flood-seconds"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("flood-seconds")).toDouble(&ok);
        if (!ok || seconds < 0)
            die(2, QStringLiteral("--flood-seconds wants a number of seconds"));
        faults.flood = true;
        faults.floodFor = std::chrono::milliseconds(qint64(seconds * 1000));
    }

    std::vector<std::vector<uint8_t>> replies;
    if (parser.isSet(QStringLiteral("replay"))) {
        for (const QString &file : parser.values(QStringLiteral("replay")))
            replies.push_back(replayReply(file));
    } else {
        for (const QString &name : parser.values(QStringLiteral("scenario")))
            replies.push_back(scenarioReply(name));
    }
    if (parser.isSet(QStringLiteral("nack-every"))) {
        faults.nackEvery = countOption(parser, QStringLiteral("nack-every"));
        if (faults.nackEvery == 0)
            die(2, QStringLiteral("--nack-every wants a number of replies from 1 up"));
        for (const std::vector<uint8_t> &reply : replies) {
            if (!withDataNack(reply))
                die(2, QStringLiteral("--nack-every: a reply writes no data byte that could be refused; choose a scenario that writes (eeprom)"));
        }
    }
    const std::vector<uint8_t> &reply = replies.front();

    if (parser.isSet(QStringLiteral("write-dump"))) {
        const QString target = parser.value(QStringLiteral("write-dump"));
        const std::vector<uint8_t> stream = replyStream(reply, faults);
        if (target == QLatin1String("-")) {
            writeAll(STDOUT_FILENO, stream);
            return 0;
        }
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            die(1, QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
        writeAll(fd, stream);
        return ::close(fd) == 0 ? 0 : 1;
    }

    QString link = parser.value(QStringLiteral("link"));
    if (link.isEmpty()) {
        bool ok = false;
        const uint n = parser.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || n < 1 || n > 255)
            die(2, QStringLiteral("--port wants a number from 1 to 255"));
        link = QCoreApplication::applicationDirPath() + QStringLiteral("/ports/COM") + QString::number(n);
    }

    // The signals are let through only while waiting in ppoll, so a stop
    // request is never lost between the check and the wait.
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (parser.isSet(QStringLiteral("with-parent"))) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0;
    }

    claimLink(link);
    Terminal term = openTerminal();
    publishLink(link, term.slavePath);
    say("ready %s", term.slavePath.constData());

    Board board(replies, faults, Clock::now());
    bool writeBlocked = false;
    int status = 0;
    while (!g_stop) {
        if (!writeBlocked) {
            const Clock::time_point now = Clock::now();
            const std::span<const uint8_t> chunk = board.due(now);
            if (board.vanished()) {
                ::close(term.master);
                ::close(term.slave);
                removeLink(link, term.slavePath);
                say("vanished");
                return 0;
            }
            if (!chunk.empty()) {
                const ssize_t n = ::write(term.master, chunk.data(), chunk.size());
                if (n > 0)
                    board.sent(size_t(n), now);
                else if (n < 0 && errno == EAGAIN)
                    writeBlocked = true;
                else if (n < 0 && errno != EINTR) {
                    std::fprintf(stderr, "zelvanor-sim: write: %s\n", strerror(errno));
                    status = 1;
                    break;
                }
            }
            for (size_t length : board.takeFinished())
                say("sent %zu", length);
        }

        pollfd p{term.master, short(POLLIN | (writeBlocked ? POLLOUT : 0)), 0};
        timespec timeout{};
        timespec *wait = nullptr;
        const auto wake = board.nextWake();
        if (wake && !writeBlocked) {
            const auto left = std::max(Clock::duration::zero(), *wake - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            wait = &timeout;
        }
        const int ready = ppoll(&p, 1, wait, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "zelvanor-sim: poll: %s\n", strerror(errno));
            status = 1;
            break;
        }
        if (p.revents & POLLOUT)
            writeBlocked = false;
        if (p.revents & POLLIN) {
            uint8_t bytes[64];
            const ssize_t n = ::read(term.master, bytes, sizeof bytes);
            const Clock::time_point now = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                say("cmd %02X", bytes[i]);
                board.command(bytes[i], now);
            }
        } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            std::fprintf(stderr, "zelvanor-sim: the pseudo-terminal hung up\n");
            status = 1;
            break;
        }
    }

    removeLink(link, term.slavePath);
    ::close(term.master);
    ::close(term.slave);
    return status;
}
