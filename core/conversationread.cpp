// SPDX-License-Identifier: MIT
#include "core/conversationread.h"

#include "core/filewrite.h"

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

IoError readConversation(const QString &path, qsizetype maxBytes, QByteArray &bytes, qint64 *fileSize, bool pipes)
{
    bytes.clear();
    if (fileSize)
        *fileSize = 0;
    if (path.isEmpty())
        return {IoError::InvalidFilename};
    InputFile file;
    if (pipes)
        file.acceptPipes();
    if (const IoError error = file.open(path, fileSize))
        return error;

    QByteArray data(maxBytes, Qt::Uninitialized);
    qsizetype got = 0;
    IoError error;
    while (got < maxBytes) {
        const qint64 n = file.read(data.data() + got, maxBytes - got);
        if (n < 0) {
            error = file.error();
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (const IoError closed = file.close(); closed && !error)
        error = closed;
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
