// SPDX-License-Identifier: MIT
#include "simboard.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace zel {

SimBoard::SimBoard()
{
    m_process.setProgram(program());
    // The simulator's complaints belong in the test's own log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimBoard::~SimBoard()
{
    stop();
}

QString SimBoard::program()
{
    return QStringLiteral(ZELVANOR_SIM);
}

QString SimBoard::scenarioFile(const QString &name)
{
    return QStringLiteral(ZELVANOR_SOURCE_DIR "/sim/scenarios/") + name + QStringLiteral(".txt");
}

bool SimBoard::start(const QString &linkPath, const QStringList &options, int timeoutMs)
{
    stop();
    m_pending.clear();
    m_terminal.clear();
    m_error.clear();
    m_commands.clear();
    m_replies.clear();
    m_vanished = false;
    m_linkPath = linkPath;
    QDir().mkpath(QFileInfo(linkPath).absolutePath());

    m_process.setArguments(QStringList{QStringLiteral("--link"), linkPath, QStringLiteral("--with-parent")} + options);
    m_process.start(QIODevice::ReadOnly);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program(), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (m_terminal.isEmpty()) {
        if (!isRunning()) {
            m_error = QStringLiteral("zelvanor-sim ended before it was ready (exit status %1)").arg(m_process.exitCode());
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("zelvanor-sim was not ready within %1 ms").arg(timeoutMs);
            stop();
            return false;
        }
        pump(int(deadline.remainingTime()));
    }
    return true;
}

void SimBoard::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    parse();
}

bool SimBoard::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

void SimBoard::pump(int timeoutMs)
{
    if (isRunning() && m_process.bytesAvailable() == 0)
        m_process.waitForReadyRead(std::max(0, timeoutMs));
    parse();
}

void SimBoard::parse()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("ready "))
            m_terminal = QString::fromLocal8Bit(line.mid(6));
        else if (line.startsWith("cmd "))
            m_commands.append(uint8_t(line.mid(4).toUInt(nullptr, 16)));
        else if (line.startsWith("sent "))
            m_replies.append(line.mid(5).toLongLong());
        else if (line == "vanished")
            m_vanished = true;
    }
}

QList<uint8_t> SimBoard::commandsReceived()
{
    pump(0);
    return m_commands;
}

bool SimBoard::waitForLines(const std::function<bool()> &enough, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    pump(0);
    while (!enough() && isRunning() && !deadline.hasExpired())
        pump(int(deadline.remainingTime()));
    return enough();
}

bool SimBoard::waitForCommands(int count, int timeoutMs)
{
    return waitForLines([&] { return m_commands.size() >= count; }, timeoutMs);
}

QList<qsizetype> SimBoard::repliesSent()
{
    pump(0);
    return m_replies;
}

bool SimBoard::waitForReplies(int count, int timeoutMs)
{
    return waitForLines([&] { return m_replies.size() >= count; }, timeoutMs);
}

bool SimBoard::waitForExit(int timeoutMs)
{
    if (isRunning())
        m_process.waitForFinished(timeoutMs);
    parse();
    return !isRunning();
}

bool SimBoard::vanished()
{
    pump(0);
    return m_vanished;
}

} // namespace zel
