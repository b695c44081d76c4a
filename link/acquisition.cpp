// SPDX-License-Identifier: MIT
#include "link/acquisition.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace zel {

Acquisition::Acquisition(PortLink &link, QObject *parent)
    : QObject(parent), m_link(link)
{
    Timer1.setInterval(10);
    Timer2.setInterval(500);
    // The board's reply must fit between the command and the second phase
    // tick; the coarse default would let that tick drift by up to 5 %.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &Acquisition::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &Acquisition::Timer2Timer);
}

// A running timer keeps its schedule: a second "Get I2C" must not push the
// end of the acquisition further out.
void Acquisition::enable(QTimer &timer)
{
    if (!timer.isActive())
        timer.start();
}

void Acquisition::getI2C()
{
    // Whatever waits from before is stale. It is discarded before the
    // command goes out, not after: a board that answers at once would
    // otherwise lose the first bytes of its reply whenever this thread is
    // held up between the two steps.
    m_link.ReadAvailable(uint32_t(m_link.RxBuffer.size()));
    // A second "Get I2C" during an acquisition keeps the capture shown
    // before the first.
    if (!Timer2.isActive()) {
        m_shownBuffer = CaptureBuffer;
        m_shownCount = CaptureCount;
        m_shownTimeMs = CommandTimeMs;
    }
    m_link.SendCommand(CmdGetI2C);
    CommandTimeMs = QDateTime::currentMSecsSinceEpoch();
    CaptureCount = 0;
    CaptureBuffer.fill(0);
    Tag = 0;
    enable(Timer2);
}

void Acquisition::start()
{
    m_link.SendCommand(CmdStart);
}

void Acquisition::abandon()
{
    if (!Timer2.isActive())
        return;
    Timer1.stop();
    Timer2.stop();
    Tag = 2; // as after the second phase tick
}

void Acquisition::Timer1Timer()
{
    m_link.ReadAvailable(uint32_t(m_link.RxBuffer.size()));
    // Bytes beyond the buffer's end are dropped; a poll on time never
    // brings that many.
    const uint32_t room = uint32_t(CaptureSize) - CaptureCount;
    const uint32_t n = std::min(m_link.RxCount, room);
    std::memcpy(CaptureBuffer.data() + CaptureCount, m_link.RxBuffer.data(), n);
    CaptureCount += n;
}

void Acquisition::Timer2Timer()
{
    if (Tag == 0)
        enable(Timer1);
    if (Tag >= 1) {
        Timer1.stop();
        Timer2.stop();
        if (m_link.wentAway()) {
            // Zeros after the last byte that came would decode as a capture
            // that never happened.
            CaptureBuffer = m_shownBuffer;
            CaptureCount = m_shownCount;
            CommandTimeMs = m_shownTimeMs;
            ++Tag;
            Q_EMIT captureLost();
            return;
        }
        Q_EMIT captureEnded();
    }
    ++Tag;
}

Acquisition::Phase Acquisition::phase() const
{
    if (!Timer2.isActive())
        return Tag == 0 ? Phase::Idle : Phase::Done;
    if (!Timer1.isActive())
        return Phase::Waiting;
    return Tag == 0 ? Phase::Restarted : Phase::Collecting;
}

} // namespace zel
