// SPDX-License-Identifier: MIT
#include "tools/toolio.h"

#include "core/devicenames.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <shellapi.h>

namespace zel::tool {

namespace {

int readAll(int fd, std::span<uint8_t> buffer)
{
    size_t have = 0;
    while (have < buffer.size()) {
        const int n = ::_read(fd, buffer.data() + have, unsigned(buffer.size() - have));
        if (n == 0)
            break;
        if (n < 0)
            return errno;
        have += size_t(n);
    }
    return 0;
}

qint64 regularSize(int fd)
{
    struct _stat64 st;
    if (::_fstat64(fd, &st) != 0 || !(st.st_mode & _S_IFREG))
        return -1;
    return st.st_size;
}

} // namespace

QStringList commandLineArguments(int argc, char *argv[])
{
    QStringList out;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // A caller that hands in arguments of its own (a test calling the entry
    // point) is taken at its word.
    if (wide && count == argc) {
        for (int k = 0; k < count; ++k)
            out << QString::fromWCharArray(wide[k]);
    } else {
        for (int k = 0; k < argc; ++k)
            out << QString::fromLocal8Bit(argv[k]);
    }
    if (wide)
        ::LocalFree(wide);
    return out;
}

void useBinaryStandardStreams()
{
    // The C library would turn every LF into CR LF and stop reading at a
    // Ctrl-Z: the streams carry bytes, and the CSV its own CR LF.
    ::_setmode(_fileno(stdin), _O_BINARY);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
}

int readInput(const QString &path, std::span<uint8_t> buffer, qint64 &size)
{
    size = -1;
    if (path == QLatin1String("-")) {
        size = regularSize(_fileno(stdin));
        return readAll(_fileno(stdin), buffer);
    }
    // NUL, CON, COM1 and the like name devices in every folder: a console
    // would wait for typing, a port for the board.
    if (isWindowsDeviceName(path))
        return EACCES;
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                            _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return errno;
    size = regularSize(fd);
    const int err = readAll(fd, buffer);
    ::_close(fd);
    return err;
}

} // namespace zel::tool
