// SPDX-License-Identifier: MIT
#include "core/mapfiles.h"

#include "analysis/lenstext.h"
#include "core/filename.h"
#include "core/conversationread.h"
#include "core/devicebook.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace zel {

namespace {

// The file's maps and warnings as parsing its bytes gives them.
MapFileCache::Entry readMapFile(const QString &path, const QByteArray &bytes)
{
    MapFileCache::Entry out;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        out.warnings << DeviceTexts::tr("%1: not UTF-8 text; not used.").arg(path);
        return out;
    }
    std::vector<MapProblem> problems;
    if (path.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive))
        out.commands = parseCommandMap(text, &problems);
    else
        out.map = parseRegisterMap(text, &problems);
    for (const MapProblem &p : problems) {
        if (p.line == 0)
            out.warnings << QStringLiteral("%1: %2.").arg(path, p.message);
        else
            out.warnings << DeviceTexts::tr("%1 line %2: %3; the line is left out, the others apply.")
                                .arg(path, QString::number(p.line), p.message);
    }
    return out;
}

// Reads one folder's maps into a set of its own, so that a clash within the
// folder is told apart from an override between folders.
void readFolder(const QString &folder, RegisterMapSet &set, QStringList &warnings, MapFileCache *cache,
                QStringList &read)
{
    // Folders and links to folders are listed too: a name that says map
    // and is none is told, not passed over.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    for (const QString &name : folderNames(folder)) {
        if (name.endsWith(QLatin1String(".map"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive))
            names << name;
    }
    std::sort(names.begin(), names.end());
    if (names.size() > MaxMapFilesPerFolder) {
        warnings << DeviceTexts::tr("%1: more than %2 map files; only the first %2 by name are read.")
                        .arg(QDir::toNativeSeparators(folder), QString::number(MaxMapFilesPerFolder));
        names = names.mid(0, MaxMapFilesPerFolder);
    }
    std::vector<QString> sources; // the file each map of the set came from
    std::vector<QString> commandSources;
    for (const QString &name : names) {
        const QString file = base + name;
        const QString path = QDir::toNativeSeparators(file);
        if (pathKind(file) == PathKind::Folder) {
            warnings << (pathKind(file, false) == PathKind::Link
                             ? DeviceTexts::tr("%1: a link to a folder, not a map file; not used.")
                             : DeviceTexts::tr("%1: a folder, not a map file; not used."))
                            .arg(path);
            continue;
        }
        QByteArray bytes;
        qint64 size = 0;
        if (const IoError e = readConversation(file, MaxMapFileSize + 1, bytes, &size)) {
            warnings << DeviceTexts::tr("%1: cannot read it: %2; its maps are not used.").arg(path, fileReadProblem(file, e));
            continue;
        }
        if (size > MaxMapFileSize) {
            warnings << DeviceTexts::tr("%1: larger than %2 bytes, which no map is; not used.")
                            .arg(path, QString::number(MaxMapFileSize));
            continue;
        }
        MapFileCache::Entry parsed;
        const MapFileCache::Entry *entry = nullptr;
        if (cache) {
            // The length and a 64-bit hash: an edit that keeps both is
            // not one a person makes by chance.
            const QByteArray digest = QByteArray::number(bytes.size()) + ':' + QByteArray::number(quint64(qHash(bytes)));
            entry = cache->find(file, digest);
            if (!entry) {
                parsed = readMapFile(path, bytes);
                parsed.digest = digest;
                cache->store(file, std::move(parsed));
                entry = cache->find(file, digest);
            }
            read << file;
        } else {
            parsed = readMapFile(path, bytes);
            entry = &parsed;
        }
        warnings += entry->warnings;
        if (entry->commands) {
            const QString &kind = entry->commands->kind;
            if (const CommandMap *first = set.commands().find(kind)) {
                warnings << DeviceTexts::tr("%1: the kind \"%2\" is already given by %3; this file is not used.")
                                .arg(path, kind, commandSources[size_t(first - set.commands().maps().data())]);
            } else if (const RegisterMap *first = set.find(kind)) {
                warnings << DeviceTexts::tr("%1: the kind \"%2\" is already given by %3; this file is not used.")
                                .arg(path, kind, sources[size_t(first - set.maps().data())]);
            } else {
                set.commands().insert(*entry->commands);
                commandSources.push_back(path);
            }
            continue;
        }
        if (!entry->map)
            continue;
        if (const CommandMap *first = set.commands().find(entry->map->kind)) {
            warnings << DeviceTexts::tr("%1: the kind \"%2\" is already given by %3; this file is not used.")
                            .arg(path, entry->map->kind, commandSources[size_t(first - set.commands().maps().data())]);
            continue;
        }
        if (const RegisterMap *first = set.find(entry->map->kind)) {
            const size_t k = size_t(first - set.maps().data());
            warnings << DeviceTexts::tr("%1: the kind \"%2\" is already given by %3; this file is not used.")
                            .arg(path, entry->map->kind, sources[k]);
            continue;
        }
        set.insert(*entry->map);
        sources.push_back(path);
    }
}

} // namespace

const MapFileCache::Entry *MapFileCache::find(const QString &path, const QByteArray &digest) const
{
    const auto it = m_entries.constFind(path);
    return it != m_entries.cend() && it->digest == digest ? &*it : nullptr;
}

void MapFileCache::store(const QString &path, Entry entry)
{
    m_entries.insert(path, std::move(entry));
}

void MapFileCache::keepOnly(const QStringList &paths)
{
    const QSet<QString> kept(paths.begin(), paths.end());
    m_entries.removeIf([&](const auto &it) { return !kept.contains(it.key()); });
}

LoadedMaps loadRegisterMaps(const QStringList &defaultFolders, const QStringList &namedFolders, MapFileCache *cache)
{
    LoadedMaps out;
    QStringList read;
    QStringList seen; // a folder named twice (or both defaults one folder) is read once
    auto add = [&](const QString &folder, bool named) {
        const PathKind kind = pathKind(folder);
        if (kind != PathKind::Folder) {
            if (named && out.error.isEmpty())
                out.error = DeviceTexts::tr("cannot read the map folder %1: %2. Give a folder of *.map files with --maps.")
                                .arg(QDir::toNativeSeparators(folder),
                                     kind != PathKind::Missing ? DeviceTexts::tr("not a folder") : DeviceTexts::tr("no such folder"));
            return;
        }
        const QString canonical = canonicalPath(folder);
        if (seen.contains(canonical))
            return;
        seen << canonical;
        RegisterMapSet set;
        readFolder(folder, set, out.warnings, cache, read);
        // A later folder's file replaces an earlier one of its kind, also
        // when one is a register map and the other a command map.
        if (std::any_of(out.maps.maps().begin(), out.maps.maps().end(),
                        [&](const RegisterMap &m) { return set.commands().find(m.kind); })) {
            RegisterMapSet kept;
            for (const RegisterMap &m : out.maps.maps())
                if (!set.commands().find(m.kind))
                    kept.insert(m);
            kept.commands() = std::move(out.maps.commands());
            out.maps = std::move(kept);
        }
        for (const RegisterMap &m : set.maps()) {
            out.maps.commands().remove(m.kind);
            out.maps.replace(m);
        }
        for (const CommandMap &m : set.commands().maps())
            out.maps.commands().replace(m);
    };
    for (const QString &f : defaultFolders)
        add(f, false);
    for (const QString &f : namedFolders)
        add(f, true);
    if (cache)
        cache->keepOnly(read);
    return out;
}

QStringList defaultMapFolders(const QString &executablePath)
{
    const QString home = QFileInfo(executablePath).absolutePath();
    // The installed share folder as seen from the tool's own folder
    // (<prefix>/lib/zelvanor → <prefix>/share/zelvanor/devices), set by the build.
    return {QDir::cleanPath(home + QStringLiteral("/" ZELVANOR_SHARED_MAPS)), home + QStringLiteral("/devices")};
}

QStringList defaultMapFolders(const QString &executablePath, const QString &devicesFile)
{
    QStringList folders = defaultMapFolders(executablePath);
    if (devicesFile.isEmpty() || devicesFile == u"-")
        return folders;
    const QString beside = QFileInfo(devicesFile).absolutePath() + QStringLiteral("/devices");
    if (QDir::cleanPath(beside) != QDir::cleanPath(folders.last()))
        folders << beside;
    return folders;
}

} // namespace zel
