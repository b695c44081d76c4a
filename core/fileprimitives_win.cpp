// SPDX-License-Identifier: MIT
#include "core/fileprimitives_win.h"

#include "core/devicenames.h"

#include <QFileInfo>

#include <algorithm>

namespace zel::winfile {

std::wstring native(const QString &path)
{
    return windowsSystemPath(QFileInfo(path).absoluteFilePath()).toStdWString();
}

IoError lastError(const QString &path)
{
    return IoError::fromWindowsError(::GetLastError(), path);
}

bool isDiskFile(HANDLE h)
{
    return ::GetFileType(h) == FILE_TYPE_DISK;
}

IoError writeAll(HANDLE h, QByteArrayView data, const QString &path)
{
    while (!data.isEmpty()) {
        const DWORD chunk = DWORD(std::min<qsizetype>(data.size(), qsizetype(1) << 30));
        DWORD written = 0;
        if (!::WriteFile(h, data.data(), chunk, &written, nullptr))
            return lastError(path);
        // Nothing transferred and no error: the medium took no more.
        if (written == 0)
            return {IoError::DiskFull};
        data = data.sliced(written);
    }
    return {};
}

} // namespace zel::winfile
