// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"
#include "unprivileged.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>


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
QByteArray fileContent(const QString &path);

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

// Makes a named pipe at path; false where the system has none in its file
// system (Windows), and the caller leaves that case out.
bool makeFifo(const QString &path);

// A tmpfs of the given size mounted over a folder while this lives: a full
// disk made to order. Mounting needs root on Linux and has no counterpart on
// Windows; where it cannot be done, whyNot() says why, for QSKIP. The folder's own content shows again afterwards.
class SmallTmpfs {
public:
    SmallTmpfs(const QString &folder, int sizeKiB);
    ~SmallTmpfs();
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
