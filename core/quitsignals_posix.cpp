// SPDX-License-Identifier: MIT
#include "core/quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zel {

namespace {

constexpr std::array<int, 3> Signals{SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_pipeIn = -1;

// Only async-signal-safe calls here. A full pipe drops the byte: a signal is
// already waiting to be read then.
void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_pipeIn >= 0)
        (void)!::write(g_pipeIn, &byte, 1);
    errno = saved;
}

} // namespace

struct QuitSignals::Handlers {
    int pipe[2] = {-1, -1};
    std::array<struct sigaction, Signals.size()> previous{};
    std::array<bool, Signals.size()> installed{};
};

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent), m_handlers(std::make_unique<Handlers>())
{
    int *pipe = m_handlers->pipe;
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe[0] = pipe[1] = -1;
        return;
    }
    g_pipeIn = pipe[1];
    auto *notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char bytes[16];
        ssize_t n;
        while ((n = ::read(m_handlers->pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                deliver(bytes[i]);
        }
    });

    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Signals.size(); ++i) {
        if (sigaction(Signals[i], nullptr, &m_handlers->previous[i]) != 0 || m_handlers->previous[i].sa_handler == SIG_IGN)
            continue;
        m_handlers->installed[i] = sigaction(Signals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    for (size_t i = 0; i < Signals.size(); ++i)
        if (m_handlers->installed[i])
            sigaction(Signals[i], &m_handlers->previous[i], nullptr);
    g_pipeIn = -1;
    if (m_handlers->pipe[0] >= 0) {
        ::close(m_handlers->pipe[0]);
        ::close(m_handlers->pipe[1]);
    }
}

} // namespace zel
