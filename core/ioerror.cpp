// SPDX-License-Identifier: MIT
#include "core/ioerror.h"

#include "core/filename.h"

namespace zel {

QString IoError::message() const
{
    switch (code) {
    case None:
        return QString();
    case FileNotFound:
        return QStringLiteral("File not found");
    case InvalidFilename:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case FileAccessDenied:
        return QStringLiteral("File access denied");
    case ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    case InvalidNumericInput:
        return QStringLiteral("Invalid numeric input");
    case System:
        break;
    }
    return QStringLiteral("I/O error %1").arg(osError);
}

// A missing file and a missing directory both come back as the same error;
// only the directory that should hold the file tells them apart.
IoError IoError::missing(const QString &path)
{
    if (path.isEmpty() || pathKind(parentFolder(path)) != PathKind::Folder)
        return {InvalidFilename};
    return {FileNotFound};
}

} // namespace zel
