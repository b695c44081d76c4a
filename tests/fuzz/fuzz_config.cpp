// SPDX-License-Identifier: MIT
// Config.ini as the reader meets it: any bytes at all. Both ways in, the
// parser over the whole file and the file reader that stops as soon as the
// number text is known, must agree with each other and with the rules below,
// and the outcome is always a port number or "Invalid numeric input".
#include "core/config.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The rules restated on their own, as plainly as possible, so that the
// parser is checked against something it does not share code with.
std::optional<uint32_t> referenceNumber(const QByteArray &text)
{
    auto digitValue = [](char c, int base) -> int {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        return v < base ? v : -1;
    };
    auto digits = [&](QByteArray d, int base, int maxSignificant) -> std::optional<uint64_t> {
        if (d.isEmpty())
            return std::nullopt;
        for (char c : d)
            if (digitValue(c, base) < 0)
                return std::nullopt;
        while (d.size() > 1 && d.front() == '0')
            d.remove(0, 1);
        if (d.size() > maxSignificant)
            return std::nullopt;
        uint64_t v = 0;
        for (char c : d)
            v = v * uint64_t(base) + uint64_t(digitValue(c, base));
        return v;
    };

    for (const char *prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.startsWith(prefix)) {
            const auto v = digits(text.mid(qsizetype(std::strlen(prefix))), 16, 8);
            if (!v)
                return std::nullopt;
            return uint32_t(*v);
        }
    }
    QByteArray d = text;
    bool negative = false;
    if (d.startsWith('+') || d.startsWith('-')) {
        negative = d.front() == '-';
        d.remove(0, 1);
    }
    const auto v = digits(d, 10, 10);
    if (!v)
        return std::nullopt;
    if (negative ? *v > 2147483648ULL : *v > 2147483647ULL)
        return std::nullopt;
    return uint32_t(negative ? 0 - *v : *v);
}

// Valid: the port number; invalid: nothing.
std::optional<uint8_t> reference(const uint8_t *data, size_t size)
{
    // More than a mebibyte of filler before anything else (a number or a
    // Ctrl-Z) is invalid: the reader gives up there rather than read for ever.
    size_t firstOther = 0;
    while (firstOther < size && data[firstOther] <= 0x20 && data[firstOther] != 0x1a)
        ++firstOther;
    if (firstOther > 1024 * 1024)
        return std::nullopt;

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype ctrlZ = bytes.indexOf('\x1a');
    if (ctrlZ >= 0)
        bytes.truncate(ctrlZ);
    qsizetype i = 0;
    while (i < bytes.size() && uint8_t(bytes[i]) <= 0x20)
        ++i;
    if (i == bytes.size())
        return uint8_t(0);
    QByteArray text;
    while (i < bytes.size() && uint8_t(bytes[i]) > 0x20 && text.size() < 32)
        text.append(bytes[i++]);
    const auto n = referenceNumber(text);
    if (!n)
        return std::nullopt;
    return uint8_t(*n & 0xff);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_config: %s\n", what);
    std::abort();
}

int memoryFile()
{
    static const int fd = [] {
        const int f = memfd_create("Config.ini", MFD_CLOEXEC);
        if (f < 0)
            fail("memfd_create failed");
        return f;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const zel::ConfigNumber parsed =
        zel::parseConfig(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const std::optional<uint8_t> expected = reference(data, size);
    if (parsed.valid != expected.has_value())
        fail("parser and rules disagree on validity");
    if (parsed.valid && parsed.value != *expected)
        fail("parser and rules disagree on the value");

    // The reader, through a file holding exactly these bytes.
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        fail("cannot fill the memory file");
    const QString path = QStringLiteral("/proc/self/fd/") + QString::number(fd);
    uint8_t port = 0xA5;
    const zel::IoError error = zel::readConfigFile(path, port);
    if (error && error.code != zel::IoError::InvalidNumericInput)
        fail(qPrintable(QStringLiteral("reader failed with ") + error.message()));
    if (bool(error) == parsed.valid)
        fail("reader and parser disagree on validity");
    if (!error && port != parsed.value)
        fail("reader and parser disagree on the value");
    if (error && port != 0xA5)
        fail("an invalid number changed the port");

    // Whatever was read is written back as the reader reads it.
    if (parsed.valid) {
        const zel::ConfigNumber again = zel::parseConfig(zel::formatConfig(parsed.value));
        if (!again.valid || again.value != parsed.value)
            fail("a saved number does not read back");
    }
    return 0;
}
