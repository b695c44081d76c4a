// SPDX-License-Identifier: MIT
#include "testfiles.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

namespace zel::test {

QByteArray fileContent(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Absent;
    if (S_ISCHR(st.st_mode))
        return Device;
    if (S_ISDIR(st.st_mode))
        return "<folder: " + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toUtf8() + '>';
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

SmallTmpfs::SmallTmpfs(const QString &folder, int sizeKiB)
    : m_folder(folder)
    , m_mountPoint(QFile::encodeName(folder))
{
    if (!runningAsRoot()) {
        m_whyNot = QStringLiteral("a full file system needs root to mount a small tmpfs");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    if (::mount("tmpfs", m_mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Detached, so that a file a failed test left open cannot keep it.
    if (m_mounted)
        ::umount2(m_mountPoint.constData(), MNT_DETACH);
}

} // namespace zel::test
