// zelvanor-decode itself, fed any standard input: the tool's own source is
// built into this target with its entry point renamed, so its reading,
// padding and formatting are what runs. Its output must be the window's
// decode of the first 1026 bytes, missing offsets read as 0, and its exit
// status the checksum verdict.
#include "analysis/decoder.h"
#include "analysis/listing.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int zelvanorDecodeMain(int argc, char **argv);

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_decodetool: %s\n", what);
    std::abort();
}

struct Streams {
    int in = -1;
    int out = -1;
};

// The tool's standard input and output become two memory files for the
// whole run; libFuzzer reports on standard error only.
const Streams &streams()
{
    static const Streams s = [] {
        Streams t;
        t.in = memfd_create("stdin", MFD_CLOEXEC);
        t.out = memfd_create("stdout", MFD_CLOEXEC);
        if (t.in < 0 || t.out < 0 || dup2(t.in, STDIN_FILENO) < 0)
            fail("cannot set up standard input");
        std::fflush(stdout);
        if (dup2(t.out, STDOUT_FILENO) < 0)
            fail("cannot set up standard output");
        return t;
    }();
    return s;
}

QByteArray expectedOutput(const uint8_t *data, size_t size, bool listing)
{
    std::array<uint8_t, zel::dump::Size> dump{};
    std::memcpy(dump.data(), data, std::min(size, dump.size()));
    const zel::DecodedDump d = zel::decodeDump(dump);
    QStringList lines = d.events;
    lines << zel::traceListing(d.devicePC).caption << d.r19 << d.r20 << d.r21 << d.verdict;
    if (listing)
        lines << zel::tracedListing(d.devicePC);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Streams &s = streams();
    if (ftruncate(s.in, 0) != 0 || pwrite(s.in, data, size, 0) != ssize_t(size) || lseek(s.in, 0, SEEK_SET) != 0)
        fail("cannot fill standard input");
    if (ftruncate(s.out, 0) != 0 || lseek(s.out, 0, SEEK_SET) != 0)
        fail("cannot empty standard output");

    // An odd length also asks for the listing, so both forms are covered.
    const bool listing = size % 2 == 1;
    char name[] = "zelvanor-decode";
    char listingOption[] = "--listing";
    char dash[] = "-";
    char *argv[] = {name, listingOption, dash, nullptr};
    char *plainArgv[] = {name, dash, nullptr};
    const int status = listing ? zelvanorDecodeMain(3, argv) : zelvanorDecodeMain(2, plainArgv);
    std::fflush(stdout);

    struct stat st{};
    if (fstat(s.out, &st) != 0)
        fail("cannot measure standard output");
    QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
    if (pread(s.out, out.data(), size_t(out.size()), 0) != ssize_t(out.size()))
        fail("cannot read standard output");

    if (out != expectedOutput(data, size, listing))
        fail("the tool's output differs from the window's decode");
    std::array<uint8_t, zel::dump::Size> dump{};
    std::memcpy(dump.data(), data, std::min(size, dump.size()));
    const int expectedStatus = zel::decodeDump(dump).crcOk ? 0 : 1;
    if (status != expectedStatus)
        fail("wrong exit status");
    return 0;
}
