// SPDX-License-Identifier: MIT
// Decodes a saved capture the way the main window shows it at the end of an
// acquisition (the event list, the program counter's caption, the registers
// and the checksum verdict, optionally the traced firmware listing), or as
// transactions, CSV, JSON or a Value Change Dump of the bus.

#include "analysis/dump.h"
#include "analysis/formats.h"
#include "link/acquisition.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr char Name[] = "zelvanor-decode";

constexpr char Description[] =
    "Decodes a conversation file (the bytes of one acquisition) as the main\n"
    "window does. Offsets past the end of the file read as 0; bytes past the\n"
    "device dump's 1026 are ignored. FILE - reads standard input.\n"
    "\n"
    "Formats:\n"
    "  text          one line per bus event, then the program counter, R19,\n"
    "                R20, R21 and the checksum verdict, as the window shows them\n"
    "  transactions  one line per transaction, for example\n"
    "                #3  0x50 W 00 10 | 0x50 R 12 34 56 Nack  Stop\n"
    "                marked \"no Stop\", \"incomplete\", \"no device answered\"\n"
    "                or \"Buffer Full\" where they apply\n"
    "  csv           one row per bus event (RFC 4180, CRLF line ends), columns\n"
    "                offset,event,value,ack,transaction,address,direction\n"
    "  json          one object: programCounter, listingLine, r19, r20, r21,\n"
    "                checksum, verdict, events, transactions\n"
    "  vcd           a Value Change Dump of SCL and SDA rebuilt at --bus-rate";

constexpr char ExitStatus[] =
    "\n"
    "Exit status: 0 for \"CRC Ok\", 1 for \"CRC Error\", 2 when the file cannot\n"
    "be read, the output cannot be written or the arguments are wrong.\n";

// Prints "zelvanor-decode: <cause>: <fix>" on standard error; returns 2.
int fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", Name, message.toLocal8Bit().constData());
    return 2;
}

// For the parser's own complaints, which name the cause only.
int failArguments(const QString &cause)
{
    return fail(cause + QStringLiteral(" Run '%1 --help' for the options.").arg(QLatin1String(Name)));
}

// Fills as much of the dump as the source holds; the rest stays 0, as in the
// capture buffer after a short reply. Returns errno, or 0.
int readDump(int fd, std::array<uint8_t, zel::dump::Size> &dump)
{
    size_t have = 0;
    while (have < dump.size()) {
        const ssize_t n = ::read(fd, dump.data() + have, dump.size() - have);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        have += size_t(n);
    }
    return 0;
}

// A file longer than the capture buffer is no conversation of the tool (the
// window refuses it); decoding its start may still help, so say so and go on.
// Only a file's size is known beforehand; a pipe is read as it comes.
void warnIfTooLong(int fd, const QString &name)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= off_t(zel::CaptureSize))
        return;
    std::fprintf(stderr,
                 "%s: warning: %s holds %lld bytes, more than a conversation (at most %zu bytes): "
                 "only the device dump at its start is decoded.\n",
                 Name, name.toLocal8Bit().constData(), static_cast<long long>(st.st_size), zel::CaptureSize);
}

bool writeOut(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

int writeOrFail(const QByteArray &bytes, int status)
{
    if (!writeOut(bytes))
        return fail(QStringLiteral("cannot write output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // The fuzz target calls this entry point again and again under its own
    // application object; the help text needs one to exist.
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);

    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Output format: text (the default), transactions, csv, json or vcd."),
                                    QStringLiteral("name"), QStringLiteral("text"));
    const QCommandLineOption listing(QStringLiteral("listing"),
                                     QStringLiteral("text: then print the 232 firmware listing lines with the traced line marked."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("csv, json: include the \"nothing\" events."));
    const QCommandLineOption busRate(QStringLiteral("bus-rate"),
                                     QStringLiteral("vcd: nominal SCL frequency, %1 (default 100000).")
                                         .arg(QLatin1String(zel::BusRateRule)),
                                     QStringLiteral("hz"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addOptions({help, version, format, listing, all, busRate});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The conversation file, or - for standard input."));

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.first();
            return failArguments(QStringLiteral("unknown option '%1%2'.")
                                     .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        return failArguments(parser.errorText());
    }
    if (parser.isSet(help)) {
        // The usage line names the tool, not the path it was started by.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: %1 [options] FILE\n").arg(QLatin1String(Name)));
        return writeOrFail((text + QLatin1String(ExitStatus)).toLocal8Bit(), 0);
    }
    if (parser.isSet(version))
        return writeOrFail(QByteArray(Name) + ' ' + ZELVANOR_VERSION + '\n', 0);

    const std::optional<zel::OutputFormat> chosen = zel::outputFormatFromName(parser.value(format));
    if (!chosen) {
        return fail(QStringLiteral("unknown format '%1': use --format text, transactions, csv, json or vcd.")
                                 .arg(parser.value(format)));
    }
    zel::RenderOptions options;
    options.listing = parser.isSet(listing);
    options.all = parser.isSet(all);
    if (options.listing && *chosen != zel::OutputFormat::Text)
        return fail(QStringLiteral("--listing goes with --format text only."));
    if (options.all && *chosen != zel::OutputFormat::Csv && *chosen != zel::OutputFormat::Json)
        return fail(QStringLiteral("--all goes with --format csv or json only."));
    if (parser.isSet(busRate)) {
        if (*chosen != zel::OutputFormat::Vcd)
            return fail(QStringLiteral("--bus-rate goes with --format vcd only."));
        const std::optional<uint32_t> rate = zel::busRateFromText(parser.value(busRate));
        if (!rate) {
            return fail(QStringLiteral("--bus-rate '%1' is not a bus rate: give %2.")
                                     .arg(parser.value(busRate), QLatin1String(zel::BusRateRule)));
        }
        options.busRate = *rate;
    }

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return fail(QStringLiteral("no input file: give a conversation file, or - for standard input."));
    if (files.size() > 1) {
        return fail(QStringLiteral("more than one input file ('%1', '%2'%3): give one file, or - for standard input.")
                        .arg(files.at(0), files.at(1), files.size() > 2 ? QStringLiteral(", ...") : QString()));
    }

    std::array<uint8_t, zel::dump::Size> bytes{};
    const QString &path = files.first();
    const bool fromStdin = path == QLatin1String("-");
    int err = 0;
    if (fromStdin) {
        warnIfTooLong(STDIN_FILENO, QStringLiteral("standard input"));
        err = readDump(STDIN_FILENO, bytes);
    } else {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
        } else {
            warnIfTooLong(fd, path);
            err = readDump(fd, bytes);
            ::close(fd);
        }
    }
    if (err != 0) {
        return fail(QStringLiteral("cannot read %1: %2")
                        .arg(fromStdin ? QStringLiteral("standard input") : path,
                             QString::fromLocal8Bit(std::strerror(err))));
    }

    const bool crcOk = zel::dump::checksum(bytes) == bytes[zel::dump::Checksum];
    return writeOrFail(zel::renderDump(*chosen, bytes, options), crcOk ? 0 : 1);
}
