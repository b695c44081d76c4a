// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QByteArrayView>
#include <QString>
#include <string>
#include <utility>
#include <windows.h>

// The steps every careful file operation of Windows takes (saving, reading,
// writing into a folder), each once.
namespace zel::winfile {

// Wide-character names throughout, so that any letter of a user's folder
// (C:\Users\Łukasz\...) reaches the system as it is; past 260 characters in
// the extended form, which Windows takes whatever its long-path setting.
std::wstring native(const QString &path);

// GetLastError() after a failed call on path.
IoError lastError(const QString &path);

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(m_h, INVALID_HANDLE_VALUE); }
    // Closes now; false (with GetLastError set) when the close failed.
    bool reset()
    {
        const HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || ::CloseHandle(h);
    }

private:
    HANDLE m_h;
};

// Only a file on a disk is ever written or read: a console, a serial port
// or a pipe opened under a file's name would take or give bytes of its own.
bool isDiskFile(HANDLE h);

// Writes all of data; a write that takes nothing and reports nothing is a
// full disk. path names the file in errors.
IoError writeAll(HANDLE h, QByteArrayView data, const QString &path);

} // namespace zel::winfile
