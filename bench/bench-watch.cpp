// SPDX-License-Identifier: MIT
// bench-watch: the cost of watching the bus. Filtering the transactions of
// a full capture; showing a capture of the history in the "Transakcje"
// window while ten thousand captures are kept; and the whole process's
// memory with them; saving a history of a thousand and of ten thousand
// captures to the disk; an address book of 70,000 wrong lines in the
// "Urządzenia" window. Prints one figure a line, "name: value unit (note)";
// judges none of them, and exits non-zero only when it cannot run.

#include "analysis/capturehistory.h"
#include "analysis/events.h"
#include "analysis/filter.h"
#include "app/showncapture.h"
#include "app/capturewatch.h"
#include "app/deviceswindow.h"
#include "core/historysave.h"
#include "app/transactionswindow.h"
#include "app/unit1.h"
#include "bench/median.h"
#include "core/devicewatch.h"
#include "toolrig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int FilterRuns = 2000;
constexpr int ShowRuns = 200;
constexpr int HistorySize = 10000;

[[noreturn]] void cannotRun(const char *why)
{
    std::fprintf(stderr, "bench-watch: %s\n", why);
    std::exit(1);
}

using zel::bench::median;

void figure(const char *name, const std::vector<double> &values, const char *note)
{
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::printf("%s: %.3f ms (%s; median of %zu runs, min %.3f, max %.3f)\n", name, median(values), note,
                values.size(), *lo, *hi);
    std::fflush(stdout);
}

// An event area full to its end: short writes and reads of a few devices,
// some refused, some unanswered, then "Buffer Full".
std::array<uint8_t, zel::dump::Size> fullCapture(uint8_t seed)
{
    std::array<uint8_t, zel::dump::Size> d{};
    size_t at = 0;
    auto byte = [&](uint8_t v, bool nack) {
        d[at++] = uint8_t(zel::dump::KindByte | (nack ? zel::dump::NackBit : 0) | (v & 1));
        d[at++] = uint8_t(v & 0xFE);
    };
    for (int k = 0; at + 12 < zel::dump::EventAreaSize; ++k) {
        d[at++] = zel::dump::KindStart;
        const uint8_t address = uint8_t(0x20 + (k + seed) % 5);
        byte(uint8_t(address << 1 | (k % 2)), k % 7 == 3);
        byte(uint8_t(k + seed), k % 11 == 5);
        byte(uint8_t(k * 3), (k % 2) == 1);
        d[at++] = zel::dump::KindStop;
    }
    d[at] = zel::dump::KindBufferFull;
    d[zel::dump::PcLow] = 150;
    d[zel::dump::Checksum] = zel::dump::checksum(d);
    return d;
}

// Resident and peak memory of this process, in MiB.
std::pair<double, double> memoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        cannotRun("cannot read /proc/self/status");
    double rss = 0, peak = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        else if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return {rss, peak};
}

void filtering()
{
    const auto d = fullCapture(0);
    const zel::Grouping g = zel::groupTransactions(zel::decodeEvents(d));
    zel::TransactionFilter filter;
    filter.addresses = {0x21, 0x23};
    filter.direction = zel::Direction::Write;
    filter.problemsOnly = true;
    std::vector<double> onlyFilter, whole;
    size_t kept = 0;
    for (int k = 0; k < FilterRuns; ++k) {
        QElapsedTimer t;
        t.start();
        kept += zel::filterTransactions(g, filter).size();
        onlyFilter.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const zel::Grouping again = zel::groupTransactions(zel::decodeEvents(d));
        kept += zel::filterTransactions(again, filter).size();
        whole.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::fprintf(stderr, "  a full capture: %zu transactions, %zu kept by the filter\n", g.transactions.size(),
                 kept / size_t(2 * FilterRuns));
    figure("filter-full-capture", onlyFilter, "target <= 1 ms; address, direction and problems over the grouped transactions");
    figure("filter-full-capture-with-decode", whole, "the same from the raw bytes: events decoded and grouped first");
}

// Time this thread ran, in ms: on a shared machine the wall clock also
// counts the turns other programs took.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// saveHistory into a new folder beside the working directory (the disk,
// not a memory file system), as "Zapisz historię…" runs it.
void historySave(const zel::CaptureHistory &history, size_t count)
{
    std::vector<zel::CaptureRecord> records;
    for (size_t k = 0; k < count && k < history.size(); ++k)
        records.push_back(history.at(k));
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-history-XXXXXX")));
        QElapsedTimer t;
        t.start();
        const zel::HistorySaveResult r = zel::saveHistory(dir.filePath(QStringLiteral("run")), records);
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (r.outcome != zel::HistorySaveResult::Outcome::Saved)
            cannotRun("the history was not saved");
    }
    const QByteArray name = "history-save-" + QByteArray::number(qulonglong(records.size()));
    figure(name.constData(), runs, "target: 10,000 <= 5 s on the disk; numbered files and index.csv, on the saving thread");
}

// Devices.ini of 70,000 wrong lines (980 KB): reading it, the window shown
// with it, one capture shown after it, and the memory all that takes.
void hostileAddressBook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Devices.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotRun("cannot write Devices.ini");
    QByteArray text = "0x50 24c02 Pamięć\n";
    for (int k = 0; k < 70000; ++k)
        text += "0x0x23 lm75 a\n";
    file.write(text);
    file.close();
    const auto [before, beforePeak] = memoryMiB();
    QElapsedTimer t;
    t.start();
    const double cpuBefore = threadMs();
    zel::DeviceWatch watch(path);
    const double readCpuMs = threadMs() - cpuBefore;
    const double readMs = double(t.nsecsElapsed()) / 1e6;
    TFormUrzadzenia window(watch);
    t.restart();
    window.show();
    QApplication::processEvents();
    const double showMs = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> capture;
    for (int k = 0; k < 20; ++k) {
        const auto d = fullCapture(uint8_t(k));
        t.restart();
        watch.addCapture(d);
        window.repaint();
        capture.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const auto [after, peak] = memoryMiB();
    std::printf("devices-70000-wrong-lines-read: %.1f ms (Devices.ini of %lld bytes read and parsed, %zu wrong lines kept; "
                "%.1f ms of this thread's processor time)\n",
                readMs, qlonglong(text.size()), watch.bookProblems().size(), readCpuMs);
    std::printf("devices-70000-wrong-lines-show: %.1f ms (the Urządzenia window shown with it)\n", showMs);
    figure("devices-70000-wrong-lines-capture", capture, "a capture shown in Urządzenia, as after \"Get I2C\"");
    std::printf("devices-70000-wrong-lines-memory: %+.1f MiB (VmRSS after less before, %.1f MiB before; peak %.1f MiB)\n",
                after - before, before, std::max(peak, beforePeak));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    filtering();

    ToolRig rig;
    if (!rig.start())
        cannotRun("the tool did not come up against the simulated board");
    auto *menu = rig.form->findChild<zel::ShownCapture *>();
    menu->showTransactions();
    TFormTransakcje *window = menu->transactionsWindow();
    QApplication::processEvents();
    const auto [before, beforePeak] = memoryMiB();

    // Ten thousand captures, each as an acquisition that ended.
    std::fprintf(stderr, "  %d captures into the history\n", HistorySize);
    for (int n = 0; n < HistorySize; ++n) {
        const auto d = fullCapture(uint8_t(n));
        std::copy(d.begin(), d.end(), rig.acq().CaptureBuffer.begin());
        rig.acq().CaptureCount = zel::dump::Size;
        Q_EMIT rig.acq().captureEnded();
        if (n % 500 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    if (menu->watch()->history().history().size() != size_t(HistorySize))
        cannotRun("the history did not keep every capture");
    const auto [after, peak] = memoryMiB();

    QTableView *history = window->historyView();
    std::vector<double> show;
    for (int k = 0; k < ShowRuns; ++k) {
        const int row = (k * 7919) % HistorySize;
        QElapsedTimer t;
        t.start();
        history->setCurrentIndex(history->model()->index(row, 0));
        window->repaint();
        show.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::vector<double> table;
    for (int k = 0; k < ShowRuns; ++k) {
        const auto d = fullCapture(uint8_t(k));
        QElapsedTimer t;
        t.start();
        window->showCapture(zel::groupTransactions(zel::decodeEvents(d)));
        window->repaint();
        table.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    figure("show-transactions-only", table, "the Transakcje table alone filled and repainted");
    figure("show-capture-10000-history", show,
           "target <= 16 ms; a capture chosen in the history until Transakcje has repainted, the main window's decode included");
    std::printf("memory-10000-history: %.1f MiB (target <= 60 MB; VmRSS of the whole process with %d full captures kept, "
                "%.1f MiB before them; peak %.1f MiB)\n",
                after, HistorySize, before, std::max(peak, beforePeak));
    historySave(menu->watch()->history().history(), 1000);
    historySave(menu->watch()->history().history(), 10000);
    hostileAddressBook();
    return 0;
}
