// SPDX-License-Identifier: MIT
#include "settings/mapfiles.h"

#include "analysis/lenstext.h"
#include "app/filename.h"
#include "settings/conversationread.h"
#include "settings/devicebook.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace zel {

namespace {

// Reads one folder's maps into a set of its own, so that a clash within the
// folder is told apart from an override between folders.
void readFolder(const QString &folder, RegisterMapSet &set, QStringList &warnings)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    for (const QString &name : folderNames(folder)) {
        if (name.endsWith(QLatin1String(".map"), Qt::CaseInsensitive) && pathKind(base + name) != PathKind::Folder)
            names << name;
    }
    std::sort(names.begin(), names.end());
    if (names.size() > MaxMapFilesPerFolder) {
        warnings << DeviceTexts::tr("%1: more than %2 map files; only the first %2 by name are read.")
                        .arg(QDir::toNativeSeparators(folder), QString::number(MaxMapFilesPerFolder));
        names = names.mid(0, MaxMapFilesPerFolder);
    }
    std::vector<QString> sources; // the file each map of the set came from
    for (const QString &name : names) {
        const QString path = QDir::toNativeSeparators(base + name);
        QByteArray bytes;
        qint64 size = 0;
        const QString file = base + name;
        if (const IoError e = readConversation(file, MaxMapFileSize + 1, bytes, &size)) {
            warnings << DeviceTexts::tr("%1: cannot read it: %2; its maps are not used.").arg(path, fileReadProblem(file, e));
            continue;
        }
        if (size > MaxMapFileSize) {
            warnings << DeviceTexts::tr("%1: larger than %2 bytes, which no map is; not used.")
                            .arg(path, QString::number(MaxMapFileSize));
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError()) {
            warnings << DeviceTexts::tr("%1: not UTF-8 text; not used.").arg(path);
            continue;
        }
        std::vector<MapProblem> problems;
        std::optional<RegisterMap> map = parseRegisterMap(text, &problems);
        for (const MapProblem &p : problems) {
            if (p.line == 0)
                warnings << QStringLiteral("%1: %2.").arg(path, p.message);
            else
                warnings << DeviceTexts::tr("%1 line %2: %3; the line is left out, the others apply.")
                                .arg(path, QString::number(p.line), p.message);
        }
        if (!map)
            continue;
        if (const RegisterMap *first = set.find(map->kind)) {
            const size_t k = size_t(first - set.maps().data());
            warnings << DeviceTexts::tr("%1: the kind \"%2\" is already given by %3; this file is not used.")
                            .arg(path, map->kind, sources[k]);
            continue;
        }
        set.insert(std::move(*map));
        sources.push_back(path);
    }
}

} // namespace

LoadedMaps loadRegisterMaps(const QStringList &defaultFolders, const QStringList &namedFolders)
{
    LoadedMaps out;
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
        readFolder(folder, set, out.warnings);
        for (const RegisterMap &m : set.maps())
            out.maps.replace(m);
    };
    for (const QString &f : defaultFolders)
        add(f, false);
    for (const QString &f : namedFolders)
        add(f, true);
    return out;
}

QStringList defaultMapFolders(const QString &executablePath)
{
    const QString home = QFileInfo(executablePath).absolutePath();
    // The installed share folder as seen from the tool's own folder
    // (<prefix>/lib/zelvanor → <prefix>/share/zelvanor/devices), set by the build.
    return {QDir::cleanPath(home + QStringLiteral("/" ZELVANOR_SHARED_MAPS)), home + QStringLiteral("/devices")};
}

} // namespace zel
