// SPDX-License-Identifier: MIT
#include "openboard.h"

#include <QFile>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

extern "C" {
#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>
}

// simavr keeps its IRQs' names and notify lists past avr_terminate(); the
// sanitizer builds leave that library's leaks out of their reports.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libsimavr.so\n";
}

// Nor a list of the suppressions used: any file in the report folder fails
// the sanitizer run.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}

namespace zel::openboard {

namespace {

// simavr's own sleep callback holds the run to the wall clock; the harness
// keeps time in cycles only.
void noSleep(avr_t *, avr_cycle_count_t) {}

void noLog(avr_t *, int, const char *, va_list) {}

} // namespace

BusTiming BusTiming::symmetric(double hz)
{
    const double half = 1e9 / hz / 2;
    return {half, half, half, false};
}

BusTiming BusTiming::fastMinimum(double hz)
{
    const double scale = (1e9 / hz) / 1900;
    return {1300 * scale, 600 * scale, 1300 * scale, true};
}

std::unique_ptr<SimulatedBoard> SimulatedBoard::load(const QString &elf, QString *error)
{
    // Its reports (the sections loaded) would go to standard output.
    avr_global_logger_set(noLog);
    elf_firmware_t firmware{};
    const QByteArray path = QFile::encodeName(elf);
    if (!QFile::exists(elf) || elf_read_firmware(path.constData(), &firmware) != 0) {
        *error = QStringLiteral("cannot read the firmware %1").arg(elf);
        return nullptr;
    }
    std::unique_ptr<SimulatedBoard> board(new SimulatedBoard);
    board->m_avr = avr_make_mcu_by_name("atmega328p");
    if (!board->m_avr) {
        *error = QStringLiteral("simavr knows no atmega328p");
        return nullptr;
    }
    avr_t *avr = board->m_avr;
    avr_init(avr);
    avr->log = LOG_ERROR;
    avr->frequency = uint32_t(CpuHz);
    avr_load_firmware(avr, &firmware);
    // Loading copies what it needs; the rest of the reading is ours to free.
    free(firmware.flash);
    free(firmware.eeprom);
    free(firmware.fuse);
    free(firmware.lockbits);
#if ELF_SYMBOLS
    for (uint32_t k = 0; k < firmware.symbolcount; ++k)
        free(firmware.symbol[k]);
    free(firmware.symbol);
#endif
    avr->sleep = noSleep;

    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    // Neither lines on the console nor a real-time pause each time the
    // firmware looks for a byte that has not come.
    flags &= ~uint32_t(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);

    board->m_sda = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), IOPORT_IRQ_PIN4);
    board->m_scl = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('C'), IOPORT_IRQ_PIN5);
    board->m_uartIn = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_t *out = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    avr_irq_register_notify(out, &SimulatedBoard::uartOut, board.get());
    // The bus rests high, pulled up outside the board.
    avr_raise_irq(board->m_sda, 1);
    avr_raise_irq(board->m_scl, 1);
    return board;
}

SimulatedBoard::~SimulatedBoard()
{
    if (m_avr) {
        avr_terminate(m_avr);
        free(m_avr);
    }
}

void SimulatedBoard::uartOut(avr_irq_t *, uint32_t value, void *self)
{
    auto *board = static_cast<SimulatedBoard *>(self);
    board->m_received.push_back(uint8_t(value));
    board->m_receivedAt.push_back(board->m_avr->cycle);
    if (board->onSend)
        board->onSend(uint8_t(value));
}

uint64_t SimulatedBoard::cycle() const
{
    return m_avr->cycle;
}

uint32_t SimulatedBoard::pc() const
{
    return m_avr->pc;
}

uint8_t SimulatedBoard::data(uint16_t address) const
{
    return m_avr->data[address];
}

void SimulatedBoard::clearReceived()
{
    m_received.clear();
    m_receivedAt.clear();
}

void SimulatedBoard::setLines(uint64_t at, bool sda, bool scl)
{
    const Change c{at, 0, uint8_t(sda), uint8_t(scl)};
    // Changes come almost always in order; keep the list sorted.
    auto it = std::upper_bound(m_pending.begin(), m_pending.end(), at,
                               [](uint64_t t, const Change &x) { return t < x.at; });
    m_pending.insert(it, c);
}

void SimulatedBoard::sendByte(uint64_t at, uint8_t byte)
{
    const Change c{at, 1, byte, 0};
    auto it = std::upper_bound(m_pending.begin(), m_pending.end(), at,
                               [](uint64_t t, const Change &x) { return t < x.at; });
    m_pending.insert(it, c);
}

void SimulatedBoard::apply(const Change &c)
{
    if (c.kind == 0) {
        avr_raise_irq(m_sda, c.a);
        avr_raise_irq(m_scl, c.b);
    } else {
        avr_raise_irq(m_uartIn, c.a);
    }
}

void SimulatedBoard::runUntil(uint64_t until)
{
    size_t next = 0;
    while (m_avr->cycle < until) {
        while (next < m_pending.size() && m_pending[next].at <= m_avr->cycle)
            apply(m_pending[next++]);
        const int state = avr_run(m_avr);
        if (state == cpu_Done || state == cpu_Crashed)
            break;
    }
    while (next < m_pending.size() && m_pending[next].at <= m_avr->cycle)
        apply(m_pending[next++]);
    m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(next));
}

BusDriver::BusDriver(SimulatedBoard &board, BusTiming timing, uint64_t from)
    : m_board(board)
    , m_timing(timing)
    , m_t(double(from))
    , m_low(timing.low * CpuHz / 1e9)
    , m_high(timing.high * CpuHz / 1e9)
    , m_free(timing.free * CpuHz / 1e9)
{
}

void BusDriver::lines(bool sda, bool scl)
{
    m_sda = sda;
    m_scl = scl;
    if (!m_dry)
        m_board.setLines(uint64_t(m_t), sda, scl);
}

// SCL is low here; SDA takes the value, then one clock pulse.
void BusDriver::bit(bool value)
{
    if (m_timing.dataOnFall) {
        lines(value, false);
        m_t += m_low;
    } else {
        m_t += m_low / 2;
        lines(value, false);
        m_t += m_low / 2;
    }
    lines(value, true);
    m_t += m_high;
    lines(value, false);
}

void BusDriver::fallAfterStart()
{
    if (m_afterStart) {
        lines(false, false);
        m_afterStart = false;
    }
}

uint64_t BusDriver::play(const sim::BusEvent &event)
{
    switch (event.kind) {
    case sim::BusEvent::Kind::Start: {
        fallAfterStart();
        if (!m_scl) {
            // A repeated Start: SDA up while SCL is low, then SCL up.
            if (m_timing.dataOnFall) {
                lines(true, false);
                m_t += m_low;
            } else {
                m_t += m_low / 2;
                lines(true, false);
                m_t += m_low / 2;
            }
            lines(true, true);
            m_t += m_high;
        } else {
            m_t += m_free;
        }
        lines(false, true);
        const uint64_t at = uint64_t(m_t);
        m_t += m_high;
        m_afterStart = true;
        return at;
    }
    case sim::BusEvent::Kind::Stop: {
        if (m_afterStart) {
            // Stop straight after Start: SCL stays high.
            m_afterStart = false;
        } else {
            if (m_timing.dataOnFall) {
                lines(false, false);
                m_t += m_low;
            } else {
                m_t += m_low / 2;
                lines(false, false);
                m_t += m_low / 2;
            }
            lines(false, true);
            m_t += m_high;
        }
        lines(true, true);
        const uint64_t at = uint64_t(m_t);
        m_t += m_free;
        return at;
    }
    case sim::BusEvent::Kind::Byte: {
        fallAfterStart();
        for (int k = 7; k >= 0; --k)
            bit((event.value >> k) & 1);
        bit(event.nack);
        return uint64_t(m_t);
    }
    case sim::BusEvent::Kind::BufferFull:
        break;
    }
    return uint64_t(m_t);
}

void BusDriver::playBits(uint8_t value, int bits)
{
    fallAfterStart();
    for (int k = 7; k > 7 - bits; --k)
        bit((value >> k) & 1);
}

void BusDriver::release()
{
    m_t += m_low;
    lines(true, true);
    m_t += m_free;
}

std::vector<uint8_t> expectedDump(const std::vector<sim::BusEvent> &events)
{
    sim::Scenario s;
    s.events = events;
    const auto d = sim::buildDump(s);
    return {d.begin(), d.end()};
}

std::optional<sim::Scenario> scenarioFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    return sim::parseScenario(QString::fromUtf8(file.readAll()), error);
}

} // namespace zel::openboard
