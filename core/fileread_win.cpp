// SPDX-License-Identifier: MIT
// Reading a file the user named, by the rules a save follows.
#include "core/filewrite.h"

#include "core/devicenames.h"
#include "core/fileprimitives_win.h"

#include <algorithm>

namespace zel {

using winfile::Handle;
using winfile::isDiskFile;
using winfile::lastError;
using winfile::native;

InputFile::~InputFile()
{
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

IoError InputFile::open(const QString &path, qint64 *size)
{
    m_path = path;
    m_error = {};
    // Opening a device name would open the device, and could wait on it.
    if (isWindowsDeviceName(path))
        return {IoError::FileAccessDenied};
    // Others may read the file meanwhile, but not write it.
    Handle h(::CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid())
        return lastError(path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!isDiskFile(h.get()) || !::GetFileInformationByHandle(h.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {IoError::FileAccessDenied};
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(h.get(), &length))
        return lastError(path);
    if (size)
        *size = length.QuadPart;
    m_handle = reinterpret_cast<qintptr>(h.release());
    return {};
}

qint64 InputFile::read(char *buffer, qint64 max)
{
    DWORD got = 0;
    const DWORD chunk = DWORD(std::min<qint64>(max, qint64(1) << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(m_handle), buffer, chunk, &got, nullptr)) {
        m_error = lastError(m_path);
        return -1;
    }
    return got;
}

IoError InputFile::close()
{
    const HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    m_handle = -1;
    if (h != INVALID_HANDLE_VALUE && !::CloseHandle(h))
        return lastError(m_path);
    return {};
}

} // namespace zel
