// SPDX-License-Identifier: MIT
// zelvanor-sim: a stand-in for the I2C capture board. On Linux it publishes
// a pseudo-terminal as a symbolic link that the tool opens as COMn; on
// Windows it serves a COM port, one end of a null-modem pair (line.h). It
// answers "Get I2C" with a device dump built from a scenario at the board's
// line rate, and can misbehave in the ways the tool must survive.

#include "board.h"
#include "line.h"
#include "sim/scenario.h"

#include "core/clitext.h"
#include "core/filewrite.h"
#include "core/stdstreams.h"
#include "core/conversationread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace zel;
using namespace zel::sim;

namespace {

// A scenario is a few hundred lines; anything near this is no scenario.
constexpr qsizetype MaxScenarioBytes = 1024 * 1024;

// After the line's own paragraph (LineDescription).
constexpr char Description[] =
    "The line runs at 1600 characters per second, as the board's 19200 baud\n"
    "with odd parity and two stop bits does.\n"
    "\n"
    "Commands: 0x55 (Start) captures, nothing is sent back; 0x17 (Get I2C) is\n"
    "answered with the 1026-byte device dump built from the scenario. A Get I2C\n"
    "that arrives while a reply is going out is answered after it.\n"
    "\n"
    "Standard output, one line each, flushed at once:\n"
    "  ready <line>       the line is open (the terminal, or the COM port) and\n"
    "                     the board listens\n"
    "  cmd <HH>           a byte received from the tool, in hexadecimal\n"
    "  sent <N>           a reply of N bytes (stray bytes included) has gone out\n"
    "  vanished           --vanish-after struck; the simulator exits\n"
    "  reset              --deaf-after-open: the tool opened the terminal\n"
    "\n"
    "Scenario files (regular files of at most 1 MiB) hold one item a line ('#'\n"
    "starts a comment):\n"
    "  start | stop | full | byte HH [ack|nack] | pc N | r19 N | r20 N | r21 N\n"
    "HH is hexadecimal; N decimal or 0x-hexadecimal. Built-in scenarios:\n"
    "eeprom (the default), temperature, scan, clock, power, sensors.\n"
    "\n"
    "Several --scenario (or several --replay) options are answered in turn, one\n"
    "a Get I2C, the first again after the last. --nack-every N puts a Nack on\n"
    "the first written data byte of every N-th reply (the checksum matching),\n"
    "as a device that refuses a byte now and then.";

} // namespace

namespace zel::sim {

void die(int status, const QString &message)
{
    std::fprintf(stderr, "zelvanor-sim: %s\n", qPrintable(message));
    std::exit(status);
}

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace zel::sim

namespace {

// The largest reply a fault may add or cut to, and the largest replay: far
// beyond the 2048 bytes a capture keeps, still small enough to hold at once.
constexpr size_t MaxReplyBytes = 65536;
// An hour: any longer delay is a board that never answers (--silent).
constexpr qulonglong MaxDelayMs = 3600000;
constexpr double MaxFloodSeconds = 86400;

[[noreturn]] void refuseOption(const QString &name, const QString &value, const QString &wanted)
{
    die(2, QStringLiteral("--%1 wants %2, not '%3'. Run 'zelvanor-sim --help' for the options.")
               .arg(name, wanted, terminalSafe(value)));
}

// A whole decimal number from low to high, or the run ends with what it wants.
qulonglong boundedOption(const QCommandLineParser &parser, const QString &name, qulonglong low, qulonglong high,
                         const char *what)
{
    const QString value = parser.value(name);
    bool ok = false;
    // toULongLong takes "-1" for 2^64 - 1 and a leading "+"; only digits are a count.
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    const qulonglong n = digits ? value.toULongLong(&ok) : 0;
    if (!ok || n < low || n > high)
        refuseOption(name, value, QStringLiteral("%1 from %2 to %3").arg(QLatin1String(what)).arg(low).arg(high));
    return n;
}

size_t countOption(const QCommandLineParser &parser, const QString &name)
{
    return size_t(boundedOption(parser, name, 0, MaxReplyBytes, "a whole number of bytes"));
}

// A file the simulator reads: a regular file of at most limit bytes, read
// without ever waiting in open() (a pipe without a writer would hold it).
QByteArray readSmallFile(const QString &what, const QString &path, qsizetype limit)
{
    QByteArray bytes;
    qint64 size = 0;
    if (const IoError e = readConversation(path, limit + 1, bytes, &size)) {
        die(2, QStringLiteral("cannot read the %1 %2: %3. Give a regular file.")
                   .arg(what, terminalSafe(path), fileProblemText(path, e)));
    }
    if (size > limit || bytes.size() > limit) {
        die(2, QStringLiteral("the %1 %2 holds %3 bytes, more than the %4 a %1 may hold. Give a smaller file.")
                   .arg(what, terminalSafe(path), QString::number(std::max<qint64>(size, bytes.size())),
                        QString::number(limit)));
    }
    return bytes;
}

std::vector<uint8_t> scenarioReply(const QString &nameOrFile)
{
    QString text;
    // A name that is no file (or a folder) is a built-in scenario's.
    if (const QFileInfo info(nameOrFile); info.exists() && !info.isDir()) {
        text = QString::fromUtf8(readSmallFile(QStringLiteral("scenario file"), nameOrFile, MaxScenarioBytes));
    } else {
        QString name = nameOrFile;
        if (name.endsWith(QLatin1String(".txt")))
            name.chop(4);
        QFile file(QStringLiteral(":/scenarios/") + name + QStringLiteral(".txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            QStringList names = QDir(QStringLiteral(":/scenarios")).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
            for (QString &n : names)
                n.chop(4);
            die(2, QStringLiteral("no scenario file or built-in scenario '%1'.\n"
                                  "Built-in scenarios: %2. Or give the path of a scenario file.")
                       .arg(terminalSafe(nameOrFile), names.join(QStringLiteral(", "))));
        }
        text = QString::fromUtf8(file.readAll());
    }
    QString error;
    const auto scenario = parseScenario(text, &error);
    if (!scenario)
        die(2, QStringLiteral("%1: %2").arg(terminalSafe(nameOrFile), terminalSafe(error)));
    const auto dump = buildDump(*scenario);
    return {dump.begin(), dump.end()};
}

std::vector<uint8_t> replayReply(const QString &fileName)
{
    const QByteArray bytes = readSmallFile(QStringLiteral("replay"), fileName, qsizetype(MaxReplyBytes));
    return {bytes.begin(), bytes.end()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvanor-sim"));
    // Its lines and messages are the same bytes on every system.
    prepareStandardStreams();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(LineDescription) + QStringLiteral("\n\n")
                                     + QString::fromLatin1(Description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOptions({help, version});
    parser.addOptions({
        {QStringLiteral("port"), QString::fromLatin1(PortOptionHelp), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("link"), QString::fromLatin1(LinkOptionHelp), QStringLiteral("path")},
        {QStringLiteral("scenario"), QStringLiteral("Built-in scenario name or scenario file (default eeprom); several are answered in turn."), QStringLiteral("name|file"), QStringLiteral("eeprom")},
        {QStringLiteral("replay"), QStringLiteral("Answer Get I2C with the raw bytes of <file> (a saved conversation: a regular file of at most 65536 bytes) instead of a scenario; several are answered in turn."), QStringLiteral("file")},
        {QStringLiteral("nack-every"), QStringLiteral("Put a Nack on the first written data byte of every <n>-th reply (1 to 65536)."), QStringLiteral("n")},
        {QStringLiteral("write-dump"), QStringLiteral("Write what one Get I2C would receive, faults applied, to <file> (- for standard output) and exit."), QStringLiteral("file")},
        {QStringLiteral("silent"), QStringLiteral("Never answer.")},
        {QStringLiteral("delay"), QStringLiteral("Begin each reply <ms> milliseconds after its command (0 to 3600000)."), QStringLiteral("ms")},
        {QStringLiteral("stray"), QStringLiteral("Send <n> stray bytes 0xFF ahead of each reply (0 to 65536)."), QStringLiteral("n")},
        {QStringLiteral("bytes"), QStringLiteral("Send only the first <n> bytes of each reply (0 to 65536)."), QStringLiteral("n")},
        {QStringLiteral("bad-checksum"), QStringLiteral("Send the checksum byte off by one.")},
        {QStringLiteral("extra"), QStringLiteral("Send <n> bytes 0xEE after each reply (0 to 65536)."), QStringLiteral("n")},
        {QStringLiteral("flood"), QStringLiteral("Send 0x00, 0x01, ... 0xFF, 0x00, ... at full line rate until killed, ignoring commands.")},
        {QStringLiteral("flood-seconds"), QStringLiteral("Flood for <s> seconds only (0 to 86400, a fraction too), then answer commands as usual."), QStringLiteral("s")},
        {QStringLiteral("vanish-after"), QStringLiteral("After <n> bytes of a reply (stray bytes included) close the terminal, remove the link and exit, as an unplugged board: bytes the tool has not read yet are lost (0 to 65536)."), QStringLiteral("n")},
        {QStringLiteral("with-parent"), QStringLiteral("End when the process that started the simulator ends.")},
        {QStringLiteral("deaf-after-open"), QStringLiteral("Linux: start afresh whenever the tool opens the terminal and ignore what arrives in the next <ms> milliseconds, as the bootloader of an Uno or Nano that the opening resets."), QStringLiteral("ms")},
    });
    // Parsed by hand rather than by process(), whose mistakes end with
    // status 1 and whose usage line shows the path the program was run by.
    if (!parser.parse(zel::tool::commandLineArguments(argc, argv))) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString cause = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("unknown option '%1%2'.")
                  .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), unknown.first());
        die(2, cause + QStringLiteral(" Run 'zelvanor-sim --help' for the options."));
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: zelvanor-sim [options]\n"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (parser.isSet(version)) {
        std::fputs("zelvanor-sim " ZELVANOR_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (!parser.positionalArguments().isEmpty())
        die(2, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    Faults faults;
    faults.silent = parser.isSet(QStringLiteral("silent"));
    faults.badChecksum = parser.isSet(QStringLiteral("bad-checksum"));
    if (parser.isSet(QStringLiteral("delay")))
        faults.delay = std::chrono::milliseconds(boundedOption(parser, QStringLiteral("delay"), 0, MaxDelayMs, "a whole number of milliseconds"));
    if (parser.isSet(QStringLiteral("stray")))
        faults.stray = countOption(parser, QStringLiteral("stray"));
    if (parser.isSet(QStringLiteral("bytes")))
        faults.bytes = countOption(parser, QStringLiteral("bytes"));
    if (parser.isSet(QStringLiteral("extra")))
        faults.extra = countOption(parser, QStringLiteral("extra"));
    if (parser.isSet(QStringLiteral("vanish-after")))
        faults.vanishAfter = countOption(parser, QStringLiteral("vanish-after"));
    if (parser.isSet(QStringLiteral("deaf-after-open")))
        faults.deafAfterOpen = std::chrono::milliseconds(
            boundedOption(parser, QStringLiteral("deaf-after-open"), 0, 60000, "a whole number of milliseconds"));
    faults.flood = parser.isSet(QStringLiteral("flood"));
    if (parser.isSet(QStringLiteral("flood-seconds"))) {
        const QString value = parser.value(QStringLiteral("flood-seconds"));
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > MaxFloodSeconds) {
            refuseOption(QStringLiteral("flood-seconds"), value,
                         QStringLiteral("a number of seconds from 0 to %1").arg(MaxFloodSeconds));
        }
        faults.flood = true;
        faults.floodFor = std::chrono::milliseconds(std::llround(seconds * 1000));
    }

    std::vector<std::vector<uint8_t>> replies;
    if (parser.isSet(QStringLiteral("replay"))) {
        for (const QString &file : parser.values(QStringLiteral("replay")))
            replies.push_back(replayReply(file));
    } else {
        for (const QString &name : parser.values(QStringLiteral("scenario")))
            replies.push_back(scenarioReply(name));
    }
    if (parser.isSet(QStringLiteral("nack-every"))) {
        faults.nackEvery = size_t(boundedOption(parser, QStringLiteral("nack-every"), 1, MaxReplyBytes, "a whole number of replies"));
        for (const std::vector<uint8_t> &reply : replies) {
            if (!withDataNack(reply))
                die(2, QStringLiteral("--nack-every: a reply writes no data byte that could be refused; choose a scenario that writes (eeprom)"));
        }
    }
    const std::vector<uint8_t> &reply = replies.front();

    if (parser.isSet(QStringLiteral("write-dump"))) {
        const QString target = parser.value(QStringLiteral("write-dump"));
        const std::vector<uint8_t> stream = replyStream(reply, faults);
        const QByteArrayView bytes(stream.data(), qsizetype(stream.size()));
        if (target == QLatin1String("-")) {
            if (const int err = writeStandardOutput(bytes))
                die(1, QStringLiteral("write: %1").arg(QString::fromLocal8Bit(strerror(err))));
            return 0;
        }
        if (const IoError e = replaceFileContents(target, bytes))
            die(1, QStringLiteral("cannot write %1: %2").arg(target, e.message()));
        return 0;
    }

    LineOptions line;
    line.link = parser.value(QStringLiteral("link"));
    line.withParent = parser.isSet(QStringLiteral("with-parent"));
    if (line.link.isEmpty()) {
        line.port = uint(boundedOption(parser, QStringLiteral("port"), 1, 255, "a port number"));
    }
    return serveBoard(std::move(replies), faults, line);
}
