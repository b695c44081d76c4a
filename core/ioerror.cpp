// SPDX-License-Identifier: MIT
#include "core/ioerror.h"

#include "core/filename.h"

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

// A missing file and a missing directory both come back as the same error;
// only the directory that should hold the file tells them apart.
IoError IoError::missing(const QString &path)
{
    if (path.isEmpty() || pathKind(parentFolder(path)) != PathKind::Folder)
        return {InvalidFilename};
    return {FileNotFound};
}

// errno as the C library of either system sets it; only POSIX counts disk
// quotas apart.
IoError IoError::fromErrno(int err, const QString &path)
{
    switch (err) {
    case 0:
        return {};
    case ENOENT:
        return missing(path);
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
        return {DiskFull};
    default:
        if (isQuotaErrno(err))
            return {DiskFull};
        return {System, err};
    }
}

} // namespace zel
