// SPDX-License-Identifier: MIT
#include "testfiles.h"

#include "core/devicenames.h"

#include <QFileInfo>

namespace zel::test {

QByteArray fileContent(const QString &path)
{
    if (isWindowsDeviceName(path))
        return Device;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Absent;
    if (info.isDir())
        return "<folder: " + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toUtf8() + '>';
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool makeFifo(const QString &)
{
    return false;
}

SmallTmpfs::SmallTmpfs(const QString &folder, int)
    : m_folder(folder)
    , m_whyNot(QStringLiteral("Windows has no small file system to mount over a folder"))
{
}

SmallTmpfs::~SmallTmpfs() = default;

} // namespace zel::test
