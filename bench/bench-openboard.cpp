// SPDX-License-Identifier: MIT
// The fastest bus clock at which the open board's firmware, on a simulated
// ATmega328P, keeps every event: symmetric clock halves, and the Fast-mode
// minimum shape (1.3 low to 0.6 high, SDA changing as SCL falls), from
// 400 kHz upward. Prints the figures; judges none of them.

#include "openboard.h"

#include "analysis/dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace zel;
using namespace zel::openboard;
using Kind = sim::BusEvent::Kind;

namespace {

std::vector<sim::BusEvent> workload()
{
    std::vector<sim::BusEvent> e{{Kind::Start}, {Kind::Byte, 0xA0}};
    for (int v = 0; v < 256; ++v)
        e.push_back({Kind::Byte, uint8_t(v), v % 3 == 0});
    e.push_back({Kind::Start});
    e.push_back({Kind::Byte, 0xA1, true});
    e.push_back({Kind::Start});
    e.push_back({Kind::Stop});
    e.push_back({Kind::Start});
    e.push_back({Kind::Byte, 0x55});
    e.push_back({Kind::Stop});
    return e;
}

bool keeps(const QString &elf, const BusTiming &timing, const std::vector<sim::BusEvent> &events)
{
    QString error;
    auto b = SimulatedBoard::load(elf, &error);
    if (!b) {
        std::fprintf(stderr, "bench-openboard: %s\n", qPrintable(error));
        std::exit(2);
    }
    b->runUntil(SimulatedBoard::cycles(0.001));
    const uint64_t t = b->cycle();
    b->sendByte(t, 0x55);
    BusDriver bus(*b, timing, t + SimulatedBoard::cycles(0.003));
    for (const sim::BusEvent &e : events)
        bus.play(e);
    bus.release();
    b->sendByte(bus.now(), 0x17);
    b->runUntil(t + SimulatedBoard::cycles(0.9));
    const std::vector<uint8_t> want = expectedDump(events);
    const std::vector<uint8_t> &got = b->received();
    return got.size() >= dump::Size && std::equal(want.begin(), want.begin() + dump::EventAreaSize, got.begin());
}

} // namespace

int main(int argc, char **argv)
{
    const QString elf = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZELVANOR_BOARD_ELF);
    const auto events = workload();
    for (int shape = 0; shape < 2; ++shape) {
        double best = 0;
        for (double hz = 400e3; hz <= 2000e3; hz += 10e3) {
            const BusTiming t = shape == 0 ? BusTiming::symmetric(hz) : BusTiming::fastMinimum(hz);
            if (!keeps(elf, t, events))
                break;
            best = hz;
        }
        std::printf("open board, %s: fastest clock kept %.0f kHz\n",
                    shape == 0 ? "symmetric halves" : "Fast-mode minimum shape (1.3:0.6, SDA on the falling edge)",
                    best / 1e3);
        std::fflush(stdout);
    }
    return 0;
}
