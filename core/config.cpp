// SPDX-License-Identifier: MIT
#include "core/config.h"

#include "core/filewrite.h"


namespace zel {

namespace {

constexpr char ctrlZ = 0x1a;
constexpr qsizetype maxNumberText = 32;

bool isFiller(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits after a hexadecimal prefix; the 32 bits stand as they are, so
// FFFFFFFF is -1 and leading zeros may make the text as long as they like.
bool parseHex(QByteArrayView digits, uint32_t &value)
{
    if (digits.isEmpty())
        return false;
    int significant = 0;
    value = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        if (value != 0 || d != 0)
            ++significant;
        if (significant > 8)
            return false;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

bool parseDecimal(QByteArrayView text, uint32_t &value)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return false;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<uint32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool parseNumberText(QByteArrayView text, uint32_t &value)
{
    if (text.startsWith("$") || text.startsWith("x") || text.startsWith("X"))
        return parseHex(text.sliced(1), value);
    if (text.startsWith("0x") || text.startsWith("0X"))
        return parseHex(text.sliced(2), value);
    return parseDecimal(text, value);
}

} // namespace

ConfigNumber parseConfig(QByteArrayView bytes)
{
    const qsizetype ctrlZAt = bytes.indexOf(ctrlZ);
    if (ctrlZAt >= 0 && ctrlZAt <= maxConfigFiller)
        bytes = bytes.first(ctrlZAt);

    qsizetype start = 0;
    while (start < bytes.size() && isFiller(bytes[start]) && bytes[start] != ctrlZ)
        ++start;
    if (start > maxConfigFiller)
        return {false, 0};
    if (start == bytes.size())
        return {true, 0};

    qsizetype end = start;
    while (end < bytes.size() && !isFiller(bytes[end]))
        ++end;
    const QByteArrayView text = bytes.sliced(start, std::min(end - start, maxNumberText));

    uint32_t value = 0;
    if (!parseNumberText(text, value))
        return {false, 0};
    return {true, static_cast<uint8_t>(value & 0xff)};
}

QByteArray formatConfig(uint8_t port)
{
    return QByteArray::number(port) + "\r\n";
}

IoError readConfigFile(const QString &path, uint8_t &port)
{
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    InputFile file;
    if (const IoError error = file.open(path))
        return error;

    // Only the number text matters, so reading stops as soon as it is known;
    // the leading filler is not kept, only counted. A Config.ini that turns
    // out to be a huge file or an endless device therefore costs no memory,
    // and reading it ends after maxConfigFiller bytes.
    QByteArray text;
    IoError error;
    qsizetype filler = 0;
    bool tooMuchFiller = false;
    bool done = false;
    char chunk[4096];
    while (!done) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            error = file.error();
            break;
        }
        if (n == 0)
            break;
        for (qint64 i = 0; i < n && !done; ++i) {
            const char c = chunk[i];
            if (c == ctrlZ) {
                done = true;
            } else if (!isFiller(c)) {
                text.append(c);
                done = text.size() == maxNumberText;
            } else if (!text.isEmpty()) {
                done = true;
            } else if (++filler > maxConfigFiller) {
                done = true;
                tooMuchFiller = true;
            }
        }
    }
    if (const IoError closed = file.close(); closed && !error)
        error = closed;
    if (error)
        return error;
    if (tooMuchFiller)
        return {IoError::InvalidNumericInput};

    const ConfigNumber number = parseConfig(text);
    if (!number.valid)
        return {IoError::InvalidNumericInput};
    port = number.value;
    return {};
}

IoError writeConfigFile(const QString &path, uint8_t port)
{
    return replaceFileContents(path, formatConfig(port));
}

QString configPathFor(const QString &executablePath)
{
    return executablePath.left(executablePath.lastIndexOf(QLatin1Char('/')) + 1)
        + QStringLiteral("Config.ini");
}

} // namespace zel
