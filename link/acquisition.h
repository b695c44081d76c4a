// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/dump.h"
#include "link/portlink.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <span>

namespace zel {

inline constexpr uint8_t CmdGetI2C = 0x17;
inline constexpr uint8_t CmdStart = 0x55;
inline constexpr size_t CaptureSize = 2048;

// "Get I2C" and "Start": sends the commands and collects the board's reply
// for about one second. Timer2 (500 ms) counts the phases in Tag, Timer1
// (10 ms) polls the input; the second Timer2 tick after the last "Get I2C"
// stops both and emits captureEnded(), or captureLost() when the port's
// device went away meanwhile.
class Acquisition : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Waiting, Collecting, Restarted, Done };

    explicit Acquisition(PortLink &link, QObject *parent = nullptr);

    void getI2C(); // "Get I2C"
    void start();  // "Start"

    // Ends an acquisition under way without captureEnded(): what it
    // collected stays as it is, and a late reply waits in the port's queue
    // for the flush of the next "Get I2C".
    void abandon();

    void Timer1Timer();
    void Timer2Timer();

    Phase phase() const;

    std::array<uint8_t, CaptureSize> CaptureBuffer{};
    uint32_t CaptureCount = 0;
    // The buffer as the decoder reads it, and the bytes the board sent.
    std::span<const uint8_t, dump::Size> dump() const
    {
        static_assert(dump::Size <= CaptureSize);
        return std::span<const uint8_t, dump::Size>(CaptureBuffer.data(), dump::Size);
    }
    std::span<const uint8_t> received() const { return {CaptureBuffer.data(), CaptureCount}; }
    QTimer Timer1;
    QTimer Timer2;
    int Tag = 0; // Timer2's phase counter
    // When the last "Get I2C" went out: the host's UTC time in milliseconds.
    qint64 CommandTimeMs = 0;

Q_SIGNALS:
    void captureEnded();
    // The port's device went away during the acquisition: what it collected
    // is no capture, and the buffer holds the one shown before it again.
    void captureLost();

private:
    static void enable(QTimer &timer);
    PortLink &m_link;
    // The capture shown before the acquisition under way, for a device that
    // goes away during it.
    std::array<uint8_t, CaptureSize> m_shownBuffer{};
    uint32_t m_shownCount = 0;
    qint64 m_shownTimeMs = 0;
};

} // namespace zel
