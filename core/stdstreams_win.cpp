// SPDX-License-Identifier: MIT
#include "core/stdstreams.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <algorithm>
#include <cstdio>

namespace zel {

namespace {

int errnoOf(DWORD err)
{
    switch (err) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

// A console shows text, not bytes: it gets the characters themselves, so
// that Polish letters in a path show whatever its code page.
bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

int writeConsole(HANDLE h, const QString &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(text.size() - done, 8192));
        if (!WriteConsoleW(h, reinterpret_cast<const wchar_t *>(text.utf16()) + done, chunk, &n, nullptr) || n == 0)
            return errnoOf(GetLastError());
        done += n;
    }
    return 0;
}

int writeAll(HANDLE h, QByteArrayView bytes)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return EBADF;
    if (isConsole(h))
        return writeConsole(h, QString::fromUtf8(bytes));
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 20));
        if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
            return errnoOf(GetLastError());
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

} // namespace

void prepareStandardStreams()
{
    // Output goes out through the handles, byte for byte as on Linux; the C
    // library's streams are set to binary too for whatever else uses them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

int writeStandardOutput(QByteArrayView bytes)
{
    return writeAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void writeStandardError(const QString &text)
{
    writeAll(GetStdHandle(STD_ERROR_HANDLE), text.toUtf8());
}

bool standardErrorIsTerminal()
{
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

QString notAFileText(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("it is a folder");
    return QStringLiteral("it names a device (CON, NUL, COM1, LPT1 and the like, in any folder and with any "
                          "extension), not a file");
}

} // namespace zel
