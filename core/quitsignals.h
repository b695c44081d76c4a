// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <memory>

namespace zel {

// The user's ways of ending a program, delivered as a Qt signal on the event
// loop, so that a program can end the way its user would end it, releasing
// what it holds, instead of dying in the middle of a handler.
// Linux (quitsignals_posix.cpp): SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a
// closed terminal or session); the handler itself only writes the signal's
// number into a pipe, and a signal that was ignored when the object was made
// (nohup) stays ignored.
// Windows (quitsignals_win.cpp): Ctrl+C and Ctrl+Break arrive as SIGINT, a
// closed console, a log-off or a shut-down as SIGTERM; for those the system
// ends the process once the handler returns, so the handler waits (the
// system allows a few seconds) until this object is destroyed.
// One object at a time; the destructor puts the earlier handling back.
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
    struct Handlers;

    void deliver(int signalNumber)
    {
        m_received = signalNumber;
        Q_EMIT arrived(signalNumber);
    }

    std::unique_ptr<Handlers> m_handlers;
    int m_received = 0;
};

} // namespace zel
