// SPDX-License-Identifier: MIT
#include "core/ioerror.h"

#include <windows.h>

namespace zel {

// The C library of Windows knows no disk quotas.
bool IoError::isQuotaErrno(int)
{
    return false;
}

IoError IoError::fromWindowsError(unsigned long err, const QString &path)
{
    switch (err) {
    case ERROR_SUCCESS:
        return {};
    case ERROR_FILE_NOT_FOUND:
        return missing(path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
        return {InvalidFilename};
    case ERROR_TOO_MANY_OPEN_FILES:
        return {TooManyOpenFiles};
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return {FileAccessDenied};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {DiskFull};
    default:
        // The system's own number, as the original tool reported it:
        // ERROR_SHARING_VIOLATION, a file another program holds, is 32.
        return {System, int(err)};
    }
}

// Windows reports a loop of reparse points as a name it cannot find.
bool IoError::isLinkLoop() const
{
    return false;
}

} // namespace zel
