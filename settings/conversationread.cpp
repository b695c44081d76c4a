// SPDX-License-Identifier: MIT
#include "settings/conversationread.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zel {

IoError readConversation(const QString &path, qsizetype maxBytes, QByteArray &bytes)
{
    bytes.clear();
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return IoError::fromErrno(errno, path);

    QByteArray data(maxBytes, Qt::Uninitialized);
    qsizetype got = 0;
    IoError error;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(maxBytes - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A folder opens for reading and fails here with EISDIR.
            error = IoError::fromErrno(errno, path);
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (::close(fd) != 0 && errno != EINTR && !error)
        error = IoError::fromErrno(errno, path);
    if (error)
        return error;
    data.truncate(got);
    bytes = data;
    return {};
}

} // namespace zel
