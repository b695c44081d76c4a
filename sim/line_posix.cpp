// SPDX-License-Identifier: MIT
#include "line.h"

#include "core/clitext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace zel::sim {

const char LineDescription[] =
    "Simulated I2C capture board on a pseudo-terminal.\n"
    "\n"
    "The terminal is published as a symbolic link, by default ports/COM<n> beside\n"
    "this executable, which is where the tool looks for COMn; an existing link\n"
    "there is replaced, unless another simulator still publishes it: then this\n"
    "one refuses to start and names that one's process. The link is removed\n"
    "when the simulator ends (also on SIGINT and SIGTERM).";
const char PortOptionHelp[] = "Publish the link as ports/COM<n> beside this executable (default 1).";
const char LinkOptionHelp[] = "Publish the link at <path> instead.";

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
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
        // Anyone who may write the folder may have written the file: its
        // text reaches the terminal only with control characters escaped.
        QString holder = terminalSafe(QString::fromUtf8(QByteArray(pid, n > 0 ? int(n) : 0).trimmed()));
        holder.replace(QLatin1Char('\n'), QLatin1String("\\x0A")).replace(QLatin1Char('\t'), QLatin1String("\\x09"));
        die(2, QStringLiteral("%1 is published by another zelvanor-sim%2; stop that one first, or publish this one "
                              "elsewhere with --port or --link")
                   .arg(terminalSafe(link), holder.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(holder)));
    }
    const QByteArray pid = QByteArray::number(getpid()) + '\n';
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        die(1, QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(strerror(errno))));
    return fd;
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

int serveBoard(std::vector<std::vector<uint8_t>> replies, const Faults &faults, const LineOptions &options)
{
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
    if (options.withParent) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0;
    }

    QString link = options.link;
    if (link.isEmpty())
        link = QCoreApplication::applicationDirPath() + QStringLiteral("/ports/COM") + QString::number(options.port);

    claimLink(link);
    Terminal term = openTerminal();
    publishLink(link, term.slavePath);
    // The simulator's own hold on the terminal came before the watch, so
    // every open it reports is the tool's.
    int opens = -1;
    if (faults.deafAfterOpen) {
        opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (opens < 0 || inotify_add_watch(opens, term.slavePath.constData(), IN_OPEN) < 0)
            die(1, QStringLiteral("cannot watch %1 for opens: %2").arg(QString::fromLocal8Bit(term.slavePath), QString::fromLocal8Bit(strerror(errno))));
    }
    say("ready %s", term.slavePath.constData());

    Board board(std::move(replies), faults, Clock::now());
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

        pollfd fds[2] = {{term.master, short(POLLIN | (writeBlocked ? POLLOUT : 0)), 0}, {opens, POLLIN, 0}};
        pollfd &p = fds[0];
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
        const int ready = ppoll(fds, opens < 0 ? 1 : 2, wait, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "zelvanor-sim: poll: %s\n", strerror(errno));
            status = 1;
            break;
        }
        if (fds[1].revents & POLLIN) {
            alignas(inotify_event) char events[4096];
            if (::read(opens, events, sizeof events) > 0) {
                board.opened(Clock::now());
                say("reset");
            }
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

} // namespace zel::sim
