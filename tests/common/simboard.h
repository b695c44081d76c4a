// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace zel {

// Runs the simulated capture board (zelvanor-sim) as a child process for a
// test. The simulator publishes its pseudo-terminal as a symbolic link; a
// PortLink whose directory holds ports/COMn opens it as COMn.
//
//     SimBoard board;
//     QVERIFY2(board.start(dir.filePath("ports/COM1"), {"--delay", "100"}),
//              qPrintable(board.errorString()));
//     link.SendCommand(CmdGetI2C);
//     QVERIFY(board.waitForCommands(1));
//     QCOMPARE(board.commandsReceived(), QList<uint8_t>{0x17});
//
// Options are those of `zelvanor-sim --help` (--scenario, --replay, --silent,
// --delay, --stray, --bytes, --bad-checksum, --extra, --flood,
// --flood-seconds, --vanish-after, --deaf-after-open). The simulator ends
// with the test process even when this object is never destroyed.
class SimBoard {
public:
    SimBoard();
    ~SimBoard(); // stop()
    SimBoard(const SimBoard &) = delete;
    SimBoard &operator=(const SimBoard &) = delete;

    // Starts the simulator with its link at linkPath (the parent folder is
    // created) and waits until it reports that the link exists. False, with
    // errorString() telling why, when it did not come up within timeoutMs.
    bool start(const QString &linkPath, const QStringList &options = {}, int timeoutMs = 10000);

    // Ends the simulator with SIGTERM, so that it removes its link; kills it
    // when it has not ended after 5 s. Nothing when it is not running.
    void stop();

    bool isRunning() const;
    QString linkPath() const { return m_linkPath; }
    QString terminalPath() const { return m_terminal; } // /dev/pts/N
    QString errorString() const { return m_error; }

    // Every byte the simulator has received from the tool so far, in order.
    QList<uint8_t> commandsReceived();
    // Waits until at least count bytes have been received; false on timeout.
    bool waitForCommands(int count, int timeoutMs = 5000);

    // Lengths of the replies that have gone out whole so far.
    QList<qsizetype> repliesSent();
    bool waitForReplies(int count, int timeoutMs = 5000);

    // Waits until the simulator has ended by itself (--vanish-after); true
    // when it has. vanished() tells whether it ended through that option.
    bool waitForExit(int timeoutMs = 5000);
    bool vanished();

    // Another program that speaks the simulator's lines instead (the open
    // board's firmware under simavr, zelvanor-avrsim); before start().
    void setProgram(const QString &program) { m_process.setProgram(program); }

    // The simulator's executable, and a scenario file shipped in sim/scenarios.
    static QString program();
    static QString scenarioFile(const QString &name);

private:
    void pump(int timeoutMs);
    // Reads the simulator's lines until enough() holds, it ends, or time is up.
    bool waitForLines(const std::function<bool()> &enough, int timeoutMs);
    void parse();

    QProcess m_process;
    QByteArray m_pending;
    QString m_linkPath;
    QString m_terminal;
    QString m_error;
    QList<uint8_t> m_commands;
    QList<qsizetype> m_replies;
    bool m_vanished = false;
};

} // namespace zel
