// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace zel {

// The outcome of a checked file step, as the I/O failure report shows it.
// The named codes are the tool's own; any other failure of the system is
// reported as "I/O error N" with the system's error number.
struct IoError {
    enum Code {
        None = 0,
        FileNotFound = 2,
        InvalidFilename = 3,
        TooManyOpenFiles = 4,
        FileAccessDenied = 5,
        ReadBeyondEnd = 100,
        DiskFull = 101,
        InvalidNumericInput = 106,
        System = -1, // see osError
    };

    Code code = None;
    int osError = 0; // errno, for System

    explicit operator bool() const { return code != None; }
    bool operator==(const IoError &) const = default;

    // "File not found", "I/O error 32", ... without the report's full stop.
    QString message() const;

    // Maps errno after a failed call on path to the code with the same meaning:
    // ENOENT becomes FileNotFound, or InvalidFilename when the directory is missing.
    static IoError fromErrno(int err, const QString &path);

    // The same for GetLastError() after a failed call on path; Windows only.
    static IoError fromWindowsError(unsigned long err, const QString &path);

    // A chain of symbolic links that leads back to itself (a System error).
    bool isLinkLoop() const;

    // EDQUOT where the system has it: a full quota is a full disk to the user.
    static bool isQuotaErrno(int err);

    // A missing file, or InvalidFilename when the folder that should hold
    // it is missing too: the system reports both alike.
    static IoError missing(const QString &path);
};

} // namespace zel
