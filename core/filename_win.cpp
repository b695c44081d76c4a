// SPDX-License-Identifier: MIT
#include "core/filename.h"

#include "core/devicenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zel {

// Windows names are UTF-16 already, and Qt's file classes hand them to the
// system's wide calls as they are.

QString parentFolder(const QString &path)
{
    return QFileInfo(path).path();
}

PathKind pathKind(const QString &path, bool followLinks)
{
    if (isWindowsDeviceName(path))
        return PathKind::Device;
    const QFileInfo info(path);
    if (!followLinks && info.isSymLink())
        return PathKind::Link;
    if (!info.exists())
        return PathKind::Missing;
    if (info.isDir())
        return PathKind::Folder;
    return info.isFile() ? PathKind::File : PathKind::Device;
}

QString linkTarget(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : QString();
}

QStringList folderNames(const QString &folder, bool *ok)
{
    const QDir dir(folder);
    if (ok)
        *ok = dir.exists();
    return dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString canonicalPath(const QString &path)
{
    const QString out = QFileInfo(path).canonicalFilePath();
    return out.isEmpty() ? path : out;
}

QString executablePath()
{
    return QCoreApplication::applicationFilePath();
}

QString nameTooLongText(const QString &path)
{
    for (const QString &part : QDir::fromNativeSeparators(path).split(QLatin1Char('/'))) {
        if (part.size() > 255)
            return QStringLiteral("the name is too long: a file or folder name takes at most 255 characters, "
                                  "and %1 has %2")
                .arg(part.left(20) + QStringLiteral("..."))
                .arg(part.size());
    }
    return QString();
}

} // namespace zel
