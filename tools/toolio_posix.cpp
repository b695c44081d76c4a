// SPDX-License-Identifier: MIT
#include "tools/toolio.h"

#include "core/filename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::tool {

namespace {

int readAll(int fd, std::span<uint8_t> buffer)
{
    size_t have = 0;
    while (have < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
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

qint64 regularSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

} // namespace

QStringList commandLineArguments(int argc, char *argv[])
{
    QStringList out;
    for (int k = 0; k < argc; ++k)
        out << fileNameFromBytes(QByteArrayView(argv[k]));
    return out;
}

void useBinaryStandardStreams()
{
    // The streams carry bytes as they are here already.
}

int readInput(const QString &path, std::span<uint8_t> buffer, qint64 &size)
{
    size = -1;
    if (path == QLatin1String("-")) {
        size = regularSize(STDIN_FILENO);
        return readAll(STDIN_FILENO, buffer);
    }
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    size = regularSize(fd);
    const int err = readAll(fd, buffer);
    ::close(fd);
    return err;
}

} // namespace zel::tool
