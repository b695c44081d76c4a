// SPDX-License-Identifier: MIT
#pragma once

#include "app/ioerror.h"
#include "unprivileged.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

namespace zel {

// Lets a failed comparison show the two outcomes.
inline char *toString(const IoError &e)
{
    return QTest::toString(e ? QStringLiteral("%1 (%2)").arg(e.message()).arg(int(e.code)) : QStringLiteral("no error"));
}

} // namespace zel

namespace zel::test {

// What fileContent() gives where no file stands, or a character device.
inline const QByteArray Absent("<absent>");
inline const QByteArray Device("<device>");

// A file's bytes, or what stands in its place: Absent, Device,
// "<folder: a b>" with the folder's entries, or "<unreadable>". A link is
// followed to what it names.
inline QByteArray fileContent(const QString &path)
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

// Puts bytes at path, replacing what was there, as a test's preparation.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The same where the caller decides what a failure means.
inline bool writeFileOk(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A tmpfs of the given size mounted over a folder while this lives: a full
// disk made to order. Mounting needs root; where it cannot be done, whyNot()
// says why, for QSKIP. The folder's own content shows again afterwards.
class SmallTmpfs {
public:
    SmallTmpfs(const QString &folder, int sizeKiB)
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
    ~SmallTmpfs()
    {
        // Detached, so that a file a failed test left open cannot keep it.
        if (m_mounted)
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }

    // Takes what space is left with a file named "filler"; false when that
    // file could not be made.
    bool fill() const
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }

private:
    QString m_folder;
    QByteArray m_mountPoint;
    QString m_whyNot;
    bool m_mounted = false;
};

} // namespace zel::test
