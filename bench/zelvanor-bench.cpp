// SPDX-License-Identifier: MIT
// zelvanor-bench: timings of the main window and of one acquisition against
// the simulated board. Prints one figure a line, "name: value unit", with
// the target and what was measured after it. The figures are reported, not
// judged: the exit status is non-zero only when the benchmark cannot run.

#include "analysis/dump.h"
#include "app/unit1.h"
#include "bench/median.h"
#include "toolrig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int DisplayWarmUp = 10;
constexpr int DisplayRuns = 100;
constexpr int AcquisitionRuns = 10;
constexpr double AcquisitionTargetMs = 1000.0;
constexpr double AcquisitionToleranceMs = 10.0;
constexpr double DisplayTargetMs = 5.0;
constexpr int EarliestDelayMs = 300;
constexpr int LatestDelayMs = 400;
constexpr double CharTimeMs = 0.625; // 12 bits at 19200 baud
constexpr double LineLimitMs = 1000.0 - zel::dump::Size * CharTimeMs;
// More than one poll interval behind is more than the board's own timing
// can explain.
constexpr double PaceSlackMs = 10.0;
constexpr double WholeReplyTargetMs = 340.0;

// Program counters that mark lines spread over the listing, the last two
// near its end where the view can no longer bring the line to its top.
constexpr uint16_t TracedPcs[] = {104, 123, 150, 176, 187, 194};

[[noreturn]] void cannotRun(const QString &why)
{
    std::fprintf(stderr, "zelvanor-bench: %s\n", qPrintable(why));
    std::exit(1);
}

void figure(const char *name, double value, const char *unit, const QString &note, int decimals = 2)
{
    std::printf("%s: %.*f %s (%s)\n", name, decimals, value, unit, qPrintable(note));
    std::fflush(stdout);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "  %s\n", qPrintable(text));
}

using zel::bench::median;

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The processor time this thread has used: set against the elapsed time it
// tells work from waiting for the processor on a shared machine.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A dump whose 1020 bytes are all one-byte records with a line, so that the
// event list gets its longest possible content; variant shifts the records
// and picks the program counter, so that consecutive updates differ.
std::array<uint8_t, zel::dump::Size> fullDump(size_t variant)
{
    constexpr uint8_t kinds[] = {zel::dump::KindStart, zel::dump::KindNothing, zel::dump::KindStop,
                                 zel::dump::KindBufferFull};
    std::array<uint8_t, zel::dump::Size> d{};
    for (size_t i = 0; i < zel::dump::EventAreaSize; ++i)
        d[i] = uint8_t(kinds[(i + variant) % std::size(kinds)] | ((i + variant) & 0x0F));
    const uint16_t pc = TracedPcs[variant % std::size(TracedPcs)];
    d[zel::dump::PcHigh] = uint8_t(pc >> 8);
    d[zel::dump::PcLow] = uint8_t(pc & 0xFF);
    d[zel::dump::R19] = uint8_t(variant);
    d[zel::dump::R20] = uint8_t(variant * 7);
    d[zel::dump::R21] = uint8_t(variant * 13);
    d[zel::dump::Checksum] = zel::dump::checksum(d);
    return d;
}

// Counts the paint events of a widget, to show that the timed section
// painted what the update changed.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The end-of-acquisition update in the shown window: the Timer2 tick that
// ends an acquisition (it stops the timers and emits captureEnded, which
// runs DecodeDump), then the posted events that lay out and paint what it
// changed.
void benchDisplayUpdate()
{
    ToolRig rig;
    if (!rig.start({QStringLiteral("--silent")}))
        cannotRun(QStringLiteral("the tool did not come up against the simulated board: %1").arg(rig.board.errorString()));
    TForm1 &form = *rig.form;
    zel::Acquisition &acq = form.Acquisition;
    auto *events = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
    auto *listing = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit2"));
    PaintCounter eventPaints(events->viewport());
    PaintCounter listingPaints(listing->viewport());
    QCoreApplication::processEvents(); // the first show's layout and paint

    std::vector<double> total, tick, cpu;
    int unpainted = 0;
    for (int run = 0; run < DisplayWarmUp + DisplayRuns; ++run) {
        const auto d = fullDump(size_t(run));
        std::copy(d.begin(), d.end(), acq.CaptureBuffer.begin());
        acq.CaptureCount = uint32_t(d.size());
        acq.Tag = 1;
        const int paintsBefore = eventPaints.paints + listingPaints.paints;

        const qint64 cpuStart = threadCpuNs();
        QElapsedTimer clock;
        clock.start();
        acq.Timer2Timer();
        const qint64 tickNs = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 totalNs = clock.nsecsElapsed();
        const qint64 cpuNs = threadCpuNs() - cpuStart;

        if (eventPaints.paints + listingPaints.paints - paintsBefore < 2)
            ++unpainted;
        const int lines = events->document()->blockCount();
        const QString caption = rig.text("Label1");
        const QString want = QStringLiteral("PC = %1").arg(TracedPcs[size_t(run) % std::size(TracedPcs)]);
        if (lines != int(zel::dump::EventAreaSize) || caption != want || rig.text("Label2") != QLatin1String("CRC Ok"))
            cannotRun(QStringLiteral("the update did not show the dump: %1 event lines, \"%2\"").arg(lines).arg(caption));
        if (run >= DisplayWarmUp) {
            total.push_back(ms(totalNs));
            tick.push_back(ms(tickNs));
            cpu.push_back(ms(cpuNs));
        }
    }
    const size_t worst = size_t(std::max_element(total.begin(), total.end()) - total.begin());
    const QString what = QStringLiteral("median of %1 in the shown window, %2 platform: the ending Timer2 tick "
                                        "with DecodeDump (1020 event lines, trace, labels) %3 ms, then the "
                                        "posted layout and paint")
                             .arg(DisplayRuns)
                             .arg(QGuiApplication::platformName())
                             .arg(median(tick), 0, 'f', 2);
    figure("display-update", median(total), "ms", QStringLiteral("target <= %1 ms; %2").arg(DisplayTargetMs).arg(what));
    figure("display-update-worst", total[worst], "ms",
           QStringLiteral("target <= %1 ms; worst of %2, of which the thread ran %3 ms (median %4 ms, "
                          "most %5 ms); the rest it waited for the processor")
               .arg(DisplayTargetMs)
               .arg(DisplayRuns)
               .arg(cpu[worst], 0, 'f', 2)
               .arg(median(cpu), 0, 'f', 2)
               .arg(*std::max_element(cpu.begin(), cpu.end()), 0, 'f', 2));
    if (unpainted)
        progress(QStringLiteral("%1 updates painted no view inside the timed section").arg(unpainted));
}

struct AcquisitionTimes {
    bool ended = false;
    double endMs = 0;   // click to the ending Timer2 tick, where captureEnded is emitted
    double shownMs = 0; // click to the return of captureEnded's handlers (DecodeDump done)
    // Each Timer1 poll: when it came and the count it left behind.
    std::vector<std::pair<double, uint32_t>> polls;
};

// Watches the two timers of one acquisition as their ticks arrive, before
// any handler of the tick runs: the polls of Timer1 and the Timer2 tick that
// ends the acquisition.
class TickWatch : public QObject {
public:
    TickWatch(zel::Acquisition &acq, const QElapsedTimer &clock, AcquisitionTimes &times)
        : m_acq(acq), m_clock(clock), m_times(times)
    {
        acq.Timer1.installEventFilter(this);
        acq.Timer2.installEventFilter(this);
    }
    ~TickWatch() override
    {
        // Each poll's count is known at the next tick; the last one's at the end.
        if (!m_times.polls.empty())
            m_times.polls.back().second = m_acq.CaptureCount;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Timer)
            return false;
        const double now = ms(m_clock.nsecsElapsed());
        if (!m_times.polls.empty())
            m_times.polls.back().second = m_acq.CaptureCount;
        if (o == &m_acq.Timer1)
            m_times.polls.emplace_back(now, 0);
        else if (m_acq.Tag >= 1)
            m_times.endMs = now;
        return false;
    }

private:
    zel::Acquisition &m_acq;
    const QElapsedTimer &m_clock;
    AcquisitionTimes &m_times;
};

// One "Get I2C" click, with the event loop running until the acquisition
// has ended and the window has been filled.
AcquisitionTimes acquire(ToolRig &rig)
{
    QElapsedTimer clock;
    AcquisitionTimes t;
    {
        TickWatch watch(rig.acq(), clock, t);
        QEventLoop loop;
        QObject::connect(&rig.acq(), &zel::Acquisition::captureEnded, &loop, [&] {
            t.ended = true;
            t.shownMs = ms(clock.nsecsElapsed());
            loop.quit();
        });
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        clock.start();
        rig.getI2C();
        loop.exec();
    }
    return t;
}

void benchAcquisitionEnd()
{
    ToolRig rig;
    if (!rig.start())
        cannotRun(QStringLiteral("the tool did not come up against the simulated board: %1").arg(rig.board.errorString()));
    std::vector<double> ends, shown;
    int whole = 0;
    for (int run = 0; run < AcquisitionRuns; ++run) {
        const AcquisitionTimes t = acquire(rig);
        if (!t.ended)
            cannotRun(QStringLiteral("the acquisition did not end within 3 s"));
        ends.push_back(t.endMs);
        shown.push_back(t.shownMs);
        const QByteArray got = rig.captured();
        if (got == exampleDump())
            ++whole;
        else
            progress(QStringLiteral("acquisition %1: %2 bytes captured, %3 the reply's first bytes")
                         .arg(run + 1)
                         .arg(got.size())
                         .arg(exampleDump().endsWith(got) ? QStringLiteral("without") : QStringLiteral("not")));
        rig.board.waitForReplies(run + 1, 2000); // the board is idle again
    }
    const auto worst = std::max_element(ends.begin(), ends.end(), [](double a, double b) {
        return std::abs(a - AcquisitionTargetMs) < std::abs(b - AcquisitionTargetMs);
    });
    figure("acquisition-end", median(ends), "ms",
           QStringLiteral("target %1 ± %2 ms; median of %3, \"Get I2C\" click to the Timer2 tick that emits "
                          "captureEnded; window filled at %4 ms; %5 of %3 replies captured whole")
               .arg(AcquisitionTargetMs)
               .arg(AcquisitionToleranceMs)
               .arg(AcquisitionRuns)
               .arg(median(shown), 0, 'f', 2)
               .arg(whole));
    figure("acquisition-end-worst", *worst, "ms",
           QStringLiteral("target %1 ± %2 ms; farthest from the target of %3")
               .arg(AcquisitionTargetMs)
               .arg(AcquisitionToleranceMs)
               .arg(AcquisitionRuns));
}

// How far the bytes taken by a poll at atMs lag behind a board that began
// its reply delayMs after the click and kept the line's pace: byte k is on
// the line by delay + (k + 1) character times.
double replyLagMs(int delayMs, double atMs, uint32_t taken)
{
    const double onTime = std::floor((atMs - delayMs) / CharTimeMs);
    return (onTime - double(taken)) * CharTimeMs;
}

struct ProbeStats {
    int repeated = 0;                 // acquisitions run again: the board fell behind its pace
    std::vector<double> lastPolls;    // click to the last poll of each acquisition
    std::vector<double> startLags;    // the reply's lag at the first poll
};

// Whether a board whose reply begins delayMs after the command has its
// whole reply captured, every one of `acquisitions` times. A reply missed
// because the simulated board itself fell behind the line's pace during it
// (a stall of the shared machine; a real board's UART keeps its pace) says
// nothing of the tool: that acquisition is run again, at most twice.
bool wholeReplyCaptured(int delayMs, int acquisitions, ProbeStats &stats)
{
    ToolRig rig;
    if (!rig.start({QStringLiteral("--delay"), QString::number(delayMs)}))
        cannotRun(QStringLiteral("the tool did not come up against the simulated board: %1").arg(rig.board.errorString()));
    int replies = 0;
    int retries = 2;
    for (int run = 0; run < acquisitions; ++run) {
        const AcquisitionTimes t = acquire(rig);
        if (!t.ended || t.polls.empty())
            cannotRun(QStringLiteral("the acquisition did not end within 3 s"));
        const QByteArray got = rig.captured();
        const bool whole = got.size() >= qsizetype(zel::dump::Size) && got.left(qsizetype(zel::dump::Size)) == exampleDump();
        const auto &[firstAt, firstTaken] = t.polls.front();
        const auto &[lastAt, lastTaken] = t.polls.back();
        const double startLag = replyLagMs(delayMs, firstAt, firstTaken);
        const double fellBehind = whole ? 0.0 : replyLagMs(delayMs, lastAt, lastTaken) - startLag;
        stats.lastPolls.push_back(lastAt);
        stats.startLags.push_back(startLag);
        progress(QStringLiteral("reply %1 ms after the command: %2 bytes captured, last poll at %3 ms%4")
                     .arg(delayMs)
                     .arg(got.size())
                     .arg(lastAt, 0, 'f', 1)
                     .arg(whole ? QStringLiteral(", whole")
                                : QStringLiteral(", the board %1 ms behind its pace").arg(fellBehind, 0, 'f', 1)));
        if (!whole && fellBehind > PaceSlackMs && retries > 0) {
            --retries;
            ++stats.repeated;
            --run;
        } else if (!whole) {
            return false;
        }
        // The board is idle again before the next click.
        rig.board.waitForReplies(++replies, 2000);
    }
    return true;
}

// Bisection over whole milliseconds: the latest delay of the reply's start
// for which two acquisitions in a row both capture it whole.
void benchLatestWholeReply()
{
    ProbeStats stats;
    const auto note = [&] {
        return QStringLiteral("target >= %1 ms; the line's limit %2 ms; bisection over the board's delay "
                              "%3..%4 ms, 2 acquisitions a probe; last poll %5 ms after the click, reply "
                              "%6 ms late at the first poll (medians); %7 acquisitions repeated as the "
                              "simulated board fell behind its pace")
            .arg(WholeReplyTargetMs)
            .arg(LineLimitMs)
            .arg(EarliestDelayMs)
            .arg(LatestDelayMs)
            .arg(median(stats.lastPolls), 0, 'f', 1)
            .arg(median(stats.startLags), 0, 'f', 1)
            .arg(stats.repeated);
    };
    if (!wholeReplyCaptured(EarliestDelayMs, 2, stats)) {
        figure("latest-whole-reply", EarliestDelayMs, "ms",
               QStringLiteral("or earlier: not whole at %1 ms; %2").arg(EarliestDelayMs).arg(note()), 0);
        return;
    }
    if (wholeReplyCaptured(LatestDelayMs, 1, stats)) {
        figure("latest-whole-reply", LatestDelayMs, "ms",
               QStringLiteral("or later: whole at %1 ms; %2").arg(LatestDelayMs).arg(note()), 0);
        return;
    }
    int good = EarliestDelayMs;
    int bad = LatestDelayMs;
    while (bad - good > 1) {
        const int mid = (good + bad) / 2;
        (wholeReplyCaptured(mid, 2, stats) ? good : bad) = mid;
    }
    figure("latest-whole-reply", good, "ms", QStringLiteral("not whole at %1 ms; %2").arg(bad).arg(note()), 0);
}

bool platformGiven(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless a platform is asked for.
    if (!platformGiven(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchDisplayUpdate();
    benchAcquisitionEnd();
    benchLatestWholeReply();
    return 0;
}
