// SPDX-License-Identifier: MIT
#pragma once

#include "sim/scenario.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct avr_t;
struct avr_irq_t;

namespace zel::openboard {

inline constexpr double CpuHz = 16'000'000;

// How long each part of the bus waveform lasts, in nanoseconds.
struct BusTiming {
    double low = 5000;     // SCL low
    double high = 5000;    // SCL high; also Start hold, Start and Stop setup
    double free = 5000;    // bus free between a Stop and a Start
    bool dataOnFall = false; // SDA changes right as SCL falls, else halfway through the low half

    // Equal halves at a clock in hertz.
    static BusTiming symmetric(double hz);
    // The Fast-mode minimum (1.3 µs low, 0.6 µs high) with SDA changing on
    // the falling edge, stretched or shrunk to a clock in hertz.
    static BusTiming fastMinimum(double hz = 1e9 / 1900);
    double hz() const { return 1e9 / (low + high); }
};

// The firmware on a simulated ATmega328P, its clock counted in cycles.
class SimulatedBoard {
public:
    // Loads the ELF; on failure returns nothing and sets *error.
    static std::unique_ptr<SimulatedBoard> load(const QString &elf, QString *error);
    ~SimulatedBoard();

    uint64_t cycle() const;
    static uint64_t cycles(double seconds) { return uint64_t(seconds * CpuHz); }

    // Runs until the given cycle, applying the line changes and bytes
    // scheduled up to it on the way.
    void runUntil(uint64_t cycle);

    // Line levels from a cycle on: SDA is PC4, SCL is PC5.
    void setLines(uint64_t at, bool sda, bool scl);
    // A byte from the tool, put on the line at a cycle; the firmware gets it
    // one character time later.
    void sendByte(uint64_t at, uint8_t byte);

    // Bytes the firmware has sent, each with the cycle it went out.
    const std::vector<uint8_t> &received() const { return m_received; }
    const std::vector<uint64_t> &receivedAt() const { return m_receivedAt; }
    void clearReceived();

    // A byte of the data space (I/O registers at their memory addresses).
    uint8_t data(uint16_t address) const;
    uint32_t pc() const;

    // Called for every byte the firmware sends, as it goes out.
    std::function<void(uint8_t)> onSend;

private:
    SimulatedBoard() = default;
    struct Change {
        uint64_t at;
        int kind; // 0 lines, 1 byte
        uint8_t a, b;
    };
    void apply(const Change &c);
    static void uartOut(avr_irq_t *irq, uint32_t value, void *self);

    avr_t *m_avr = nullptr;
    avr_irq_t *m_sda = nullptr;
    avr_irq_t *m_scl = nullptr;
    avr_irq_t *m_uartIn = nullptr;
    std::vector<Change> m_pending; // kept sorted by time
    std::vector<uint8_t> m_received;
    std::vector<uint64_t> m_receivedAt;
};

// A bus master playing scenario events as line changes, keeping its own
// clock in cycles.
class BusDriver {
public:
    BusDriver(SimulatedBoard &board, BusTiming timing, uint64_t from);

    // Plays one event; returns the cycle at which the firmware could first
    // have recorded it (a Start's or Stop's SDA edge, a byte's last SCL fall).
    uint64_t play(const sim::BusEvent &event);
    // Plays only the first bits of a byte (MSB first), leaving SCL low.
    void playBits(uint8_t value, int bits);
    // Ends with SCL and SDA released high, the bus free.
    void release();
    uint64_t now() const { return uint64_t(m_t); }
    // The same master going on in thought only: for working out when a
    // later part of the waveform will be on the bus.
    BusDriver dryCopy() const
    {
        BusDriver d = *this;
        d.m_dry = true;
        return d;
    }
    void wait(double ns) { m_t += ns * CpuHz / 1e9; }

private:
    void lines(bool sda, bool scl);
    void bit(bool value);
    void fallAfterStart();

    SimulatedBoard &m_board;
    BusTiming m_timing;
    double m_t;    // in cycles
    double m_low, m_high, m_free;
    bool m_sda = true;
    bool m_scl = true;
    bool m_afterStart = false; // SCL still high after a Start
    bool m_dry = false;
};

// The simulated board's dump for a list of events, as zelvanor-sim builds it.
std::vector<uint8_t> expectedDump(const std::vector<sim::BusEvent> &events);

// Events parsed from a scenario text; asserts nothing.
std::optional<sim::Scenario> scenarioFromFile(const QString &path, QString *error);

} // namespace zel::openboard
