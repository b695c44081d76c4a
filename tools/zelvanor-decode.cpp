// Decodes a saved capture the way the main window shows it at the end of an
// acquisition: the event list, the program counter's caption, the registers
// and the checksum verdict, and optionally the traced firmware listing.

#include "analysis/decoder.h"
#include "analysis/listing.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char Usage[] = "usage: zelvanor-decode [--listing] FILE   (FILE - reads standard input)\n";

constexpr char Help[] =
    "usage: zelvanor-decode [--listing] FILE\n"
    "\n"
    "Decodes a conversation file (the bytes of one acquisition) as the main\n"
    "window does: one line per bus event, then the program counter, R19, R20,\n"
    "R21 and the checksum verdict. Offsets past the end of the file read as 0;\n"
    "bytes past the device dump's 1026 are ignored. FILE - reads standard input.\n"
    "\n"
    "  --listing  then print the 232 firmware listing lines with the traced\n"
    "             line marked\n"
    "  --help     show this text\n"
    "\n"
    "Exit status: 0 for \"CRC Ok\", 1 for \"CRC Error\", 2 when the file cannot\n"
    "be read or the arguments are wrong.\n";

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

void appendLine(QString &out, const QString &line)
{
    out += line;
    out += QLatin1Char('\n');
}

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    const char *path = nullptr;
    bool optionsDone = false;
    for (int k = 1; k < argc; ++k) {
        const char *a = argv[k];
        if (!optionsDone && std::strcmp(a, "--help") == 0) {
            std::fputs(Help, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (!optionsDone && std::strcmp(a, "--listing") == 0) {
            listing = true;
        } else if (!optionsDone && std::strcmp(a, "--") == 0) {
            optionsDone = true;
        } else if (!optionsDone && a[0] == '-' && a[1] != '\0') {
            std::fputs(Usage, stderr);
            return 2;
        } else if (path) {
            std::fputs(Usage, stderr);
            return 2;
        } else {
            path = a;
        }
    }
    if (!path) {
        std::fputs(Usage, stderr);
        return 2;
    }

    std::array<uint8_t, zel::dump::Size> bytes{};
    const bool fromStdin = std::strcmp(path, "-") == 0 && !optionsDone;
    int err = 0;
    if (fromStdin) {
        err = readDump(STDIN_FILENO, bytes);
    } else {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
        } else {
            err = readDump(fd, bytes);
            ::close(fd);
        }
    }
    if (err != 0) {
        std::fprintf(stderr, "zelvanor-decode: cannot read %s: %s\n",
                     fromStdin ? "standard input" : path, std::strerror(err));
        return 2;
    }

    const zel::DecodedDump d = zel::decodeDump(bytes);
    const zel::ListingTrace trace = zel::traceListing(d.devicePC);

    QString out;
    out.reserve(d.events.size() * 14 + 128 + (listing ? 232 * 40 : 0));
    for (const QString &e : d.events)
        appendLine(out, e);
    appendLine(out, trace.caption);
    appendLine(out, d.r19);
    appendLine(out, d.r20);
    appendLine(out, d.r21);
    appendLine(out, d.verdict);
    if (listing) {
        for (const QString &line : zel::tracedListing(d.devicePC))
            appendLine(out, line);
    }

    const QByteArray utf8 = out.toUtf8();
    const size_t written = std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    if (written != size_t(utf8.size()) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zelvanor-decode: cannot write output: %s\n", std::strerror(errno));
        return 2;
    }
    return d.crcOk ? 0 : 1;
}
