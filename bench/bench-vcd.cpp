// SPDX-License-Identifier: MIT
// bench-vcd: how long the VCD export of one dump takes. Prints one figure a
// line, "name: value unit (target and what was measured)"; judges none.

#include "analysis/dump.h"
#include "analysis/vcd.h"
#include "bench/median.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

using Dump = std::array<uint8_t, zel::dump::Size>;

constexpr int WarmUp = 20;
constexpr int Runs = 500;
constexpr double TargetMs = 5.0;
constexpr uint32_t BusRate = 100000;

// 340 byte records in 68 register reads (Start, A0, word address, repeated
// Start, A1, two data bytes, Stop), "Nothing" after them.
Dump registerReads()
{
    constexpr int byteRecords = 340;
    Dump d{};
    size_t at = 0;
    auto put = [&](uint8_t value, bool nack = false) {
        d[at++] = uint8_t(zel::dump::KindByte | (nack ? zel::dump::NackBit : 0) | (value & 1));
        d[at++] = uint8_t(value & 0xFE);
    };
    int written = 0;
    for (int t = 0; written < byteRecords; ++t) {
        d[at++] = zel::dump::KindStart;
        const uint8_t sequence[] = {0xA0, uint8_t(t), 0xA1, uint8_t(0x5A ^ t), uint8_t(0xC3 + t)};
        for (size_t k = 0; k < std::size(sequence) && written < byteRecords; ++k, ++written) {
            if (k == 2)
                d[at++] = zel::dump::KindStart;
            put(sequence[k], k == 4);
        }
        d[at++] = zel::dump::KindStop;
    }
    d[zel::dump::Checksum] = zel::dump::checksum(d);
    return d;
}

// The longest waveform a dump can give: 510 byte records and nothing else.
Dump onlyByteRecords()
{
    Dump d{};
    for (size_t at = 0; at < zel::dump::EventAreaSize; at += 2) {
        d[at] = uint8_t(zel::dump::KindByte | (at & 2));
        d[at + 1] = uint8_t(at * 37);
    }
    d[zel::dump::Checksum] = zel::dump::checksum(d);
    return d;
}

int byteRecordsIn(const Dump &d)
{
    int n = 0;
    for (size_t at = 0; at < zel::dump::EventAreaSize; ++at) {
        if ((d[at] & 0xF0) == zel::dump::KindByte) {
            ++n;
            ++at;
        }
    }
    return n;
}

using zel::bench::median;

void measure(const char *name, const Dump &d)
{
    qsizetype size = 0;
    std::vector<double> ms;
    ms.reserve(Runs);
    for (int run = 0; run < WarmUp + Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray vcd = zel::renderVcd(d, BusRate);
        const qint64 ns = timer.nsecsElapsed();
        size = vcd.size();
        if (run >= WarmUp)
            ms.push_back(double(ns) / 1e6);
    }
    const double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%s: %.3f ms (target <= %.0f ms; median of %d runs, worst %.3f ms; %d byte records at %u Hz, "
                "%lld bytes of VCD)\n",
                name, median(ms), TargetMs, Runs, worst, byteRecordsIn(d), BusRate, static_cast<long long>(size));
    std::fflush(stdout);
}

} // namespace

int main()
{
    measure("vcd-340-records", registerReads());
    measure("vcd-510-records", onlyByteRecords());
    return 0;
}
