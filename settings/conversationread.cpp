// SPDX-License-Identifier: MIT
#include "settings/conversationread.h"

#include "app/filewrite.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

// "1 bajt", "2 bajty", "5 bajtów", "22 bajty", "2048 bajtów".
QString bytesText(qint64 n)
{
    const qint64 ones = n % 10;
    const qint64 tens = n % 100;
    const char *word = n == 1 ? "bajt"
                     : (ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14)) ? "bajty"
                                                                              : "bajtów";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

IoError readConversation(const QString &path, qsizetype maxBytes, QByteArray &bytes, qint64 *fileSize)
{
    bytes.clear();
    if (fileSize)
        *fileSize = 0;
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    int fd = -1;
    if (const IoError error = openForReading(path, fd, fileSize))
        return error;

    QByteArray data(maxBytes, Qt::Uninitialized);
    qsizetype got = 0;
    IoError error;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(maxBytes - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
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

QString conversationTooLongText(qint64 size, qsizetype limit)
{
    return QStringLiteral("Plik ma %1, a rozmowa ma najwyżej %2: to nie jest zapisana rozmowa. "
                          "Nic nie zostało zmienione.")
        .arg(bytesText(size), bytesText(limit));
}

} // namespace zel
