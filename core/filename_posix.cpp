// SPDX-License-Identifier: MIT
#include "core/filename.h"

#include <QCoreApplication>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

PathKind pathKind(const QString &path, bool followLinks)
{
    const QByteArray name = fileNameToBytes(path);
    struct stat st;
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    if (S_ISFIFO(st.st_mode))
        return PathKind::Pipe;
    if (S_ISSOCK(st.st_mode))
        return PathKind::Socket;
    return PathKind::Device;
}

QString linkTarget(const QString &path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(fileNameToBytes(path).constData(), target, sizeof target);
    if (n <= 0 || n == sizeof target)
        return QString();
    return fileNameFromBytes(QByteArrayView(target, n));
}

QStringList folderNames(const QString &folder, bool *ok)
{
    QStringList out;
    DIR *dir = ::opendir(fileNameToBytes(folder).constData());
    if (ok)
        *ok = dir != nullptr;
    if (!dir)
        return out;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            out << fileNameFromBytes(name);
    }
    ::closedir(dir);
    return out;
}

QString canonicalPath(const QString &path)
{
    char *resolved = ::realpath(fileNameToBytes(path).constData(), nullptr);
    if (!resolved)
        return path;
    const QString out = fileNameFromBytes(QByteArrayView(resolved));
    std::free(resolved);
    return out;
}

QString executablePath()
{
    const QString self = linkTarget(QStringLiteral("/proc/self/exe"));
    return self.startsWith(QLatin1Char('/')) ? self : QCoreApplication::applicationFilePath();
}

QString nameTooLongText(const QString &path)
{
    const QByteArray bytes = fileNameToBytes(path);
    // The limit of the file system that would hold the name.
    long nameMax = ::pathconf(fileNameToBytes(parentFolder(path)).constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    for (const QByteArray &part : bytes.split('/')) {
        if (part.size() > nameMax)
            return QStringLiteral("the name is too long: a file or folder name takes at most %1 bytes here, "
                                  "and %2 has %3")
                .arg(nameMax)
                .arg(fileNameFromBytes(part.left(20)) + QStringLiteral("..."))
                .arg(part.size());
    }
    if (bytes.size() >= PATH_MAX)
        return QStringLiteral("the path is too long: it has %1 bytes, and the system takes at most %2")
            .arg(bytes.size())
            .arg(PATH_MAX - 1);
    return QString();
}

} // namespace zel
