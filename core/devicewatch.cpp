// SPDX-License-Identifier: MIT
#include "core/devicewatch.h"

#include "core/devicebook.h"
#include "core/mapfiles.h"

#include <QDir>

#include <QFileInfo>
#include <QSet>

namespace zel {

DeviceWatch::DeviceWatch(const QString &bookPath, QObject *parent) : QObject(parent), m_path(bookPath)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(50);
    connect(&m_settle, &QTimer::timeout, this, &DeviceWatch::reread);
    // An editor that saves by writing a new file and renaming it over the old
    // one leaves the watch on a file that is gone; the folder's watch sees
    // the new one arrive.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    readBook();
}

void DeviceWatch::watch(bool present)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    // A watch follows the file it was set on, which a rename over the name
    // or a delete and re-create leaves behind: it is set afresh on the file
    // the name holds now.
    if (m_watcher.files().contains(m_path))
        m_watcher.removePath(m_path);
    if (present)
        m_watcher.addPath(m_path);
}

void DeviceWatch::readBook()
{
    const bool present = QFileInfo::exists(m_path);
    QString error;
    std::vector<DeviceBookError> problems;
    // Watched before it is read, so that a change during the reading is
    // seen too.
    watch(present);
    AddressBook book = present ? readAddressBook(m_path, &error, &problems, &m_maps) : AddressBook();
    const bool same = present == m_present && error == m_error && book == m_session.book()
        && problems.size() == m_problems.size()
        && std::equal(problems.begin(), problems.end(), m_problems.begin(), [](const auto &a, const auto &b) {
               return a.line == b.line && a.message == b.message && a.applies == b.applies;
           });
    if (same)
        return;
    m_present = present;
    m_error = error;
    m_problems = std::move(problems);
    m_session.setBook(std::move(book));
    ++m_bookVersion;
    Q_EMIT changed();
}

void DeviceWatch::setMaps(RegisterMapSet maps, QStringList warnings)
{
    m_maps = std::move(maps);
    const bool newWarnings = warnings != m_mapWarnings;
    m_mapWarnings = std::move(warnings);
    m_session.setMaps(m_maps);
    const qint64 before = m_bookVersion;
    readBook();
    // The mapped devices started again with the new maps: a view shows
    // their registers as these maps name them now, not at the next capture.
    // The maps' warnings are shown with the book's wrong lines, so a view
    // that keeps the list for a version must see them change too.
    if (m_bookVersion == before) {
        if (newWarnings)
            ++m_bookVersion;
        Q_EMIT changed();
    }
}

void DeviceWatch::setMapFolders(QStringList folders)
{
    m_mapFolders = std::move(folders);
    readMaps();
}

void DeviceWatch::readMaps()
{
    // The folders and their maps are watched before they are read, as the
    // book is. A folder made later shows as a change of the one above it,
    // which for devices/ is the book's own folder.
    QStringList paths;
    for (const QString &folder : std::as_const(m_mapFolders)) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        paths << dir.absolutePath();
        const QStringList names = dir.entryList({QStringLiteral("*.map"), QStringLiteral("*.cmd")}, QDir::Files, QDir::Name);
        for (qsizetype k = 0; k < names.size() && k < MaxMapFilesPerFolder; ++k)
            paths << dir.absoluteFilePath(names[k]);
    }
    // A watch follows the file or folder it was set on, not its name: after
    // a folder of maps is renamed away and another renamed in its place, or
    // a map replaced, the old watches see nothing that happens under the
    // name. They are set afresh on what the names hold now.
    const QFileInfo book(m_path);
    QStringList stale = m_mapWatched;
    stale.removeAll(book.absolutePath());
    stale.removeAll(m_path);
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    const QStringList watchedList = m_watcher.files() + m_watcher.directories();
    const QSet<QString> watched(watchedList.begin(), watchedList.end());
    QStringList fresh;
    for (const QString &path : std::as_const(paths))
        if (!watched.contains(path))
            fresh << path;
    if (!fresh.isEmpty())
        m_watcher.addPaths(fresh);
    m_mapWatched = paths;

    // Only the files whose bytes changed since the last reading are parsed.
    LoadedMaps loaded = loadRegisterMaps(m_mapFolders, {}, &m_mapCache);
    if (loaded.maps == m_maps && loaded.warnings == m_mapWarnings)
        return;
    setMaps(std::move(loaded.maps), std::move(loaded.warnings));
}

void DeviceWatch::reread()
{
    if (!m_mapFolders.isEmpty())
        readMaps();
    readBook();
}

void DeviceWatch::addCapture(std::span<const uint8_t, dump::Size> bytes)
{
    m_meaning = m_session.addCapture(bytes);
    Q_EMIT changed();
}

} // namespace zel
