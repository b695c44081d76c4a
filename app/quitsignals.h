// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace zel {

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a closed terminal or session)
// delivered as a Qt signal on the event loop, so that a program can end the
// way its user would end it, releasing what it holds, instead of dying in
// the middle of a handler. The handler itself only writes the signal's
// number into a pipe; everything else runs in the event loop. A signal that
// was ignored when the object was made (nohup) stays ignored. One object at
// a time; the destructor puts the earlier handlers back.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // The last signal that arrived, 0 while none has.
    int received() const { return m_received; }

Q_SIGNALS:
    void arrived(int signalNumber);

private:
    void drain();

    static constexpr std::array<int, 3> Signals{SIGINT, SIGTERM, SIGHUP};
    int m_pipe[2] = {-1, -1};
    std::array<struct sigaction, 3> m_previous{};
    std::array<bool, 3> m_installed{};
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};

} // namespace zel
