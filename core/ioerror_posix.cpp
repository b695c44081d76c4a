// SPDX-License-Identifier: MIT
#include "core/ioerror.h"

#include <cerrno>

namespace zel {

bool IoError::isLinkLoop() const
{
    return code == System && osError == ELOOP;
}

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
    case EDQUOT:
        return {DiskFull};
    default:
        return {System, err};
    }
}

} // namespace zel
