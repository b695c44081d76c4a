// SPDX-License-Identifier: MIT
#include "app/ioerror.h"

#include <QFileInfo>

#include <cerrno>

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

// A missing file and a missing directory both come back as ENOENT; only the
// directory that should hold the file tells them apart.
static bool parentDirectoryExists(const QString &path)
{
    return QFileInfo(QFileInfo(path).path()).isDir();
}

IoError IoError::fromErrno(int err, const QString &path)
{
    switch (err) {
    case 0:
        return {};
    case ENOENT:
        if (path.isEmpty() || !parentDirectoryExists(path))
            return {InvalidFilename};
        return {FileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG:
        return {InvalidFilename};
    case EMFILE:
    case ENFILE:
        return {TooManyOpenFiles};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // A running program's file refuses writers; to the user that is a denial
    // of write access like any other.
    case ETXTBSY:
        return {FileAccessDenied};
    case ENOSPC:
    case EDQUOT:
        return {DiskFull};
    default:
        return {System, err};
    }
}

} // namespace zel
