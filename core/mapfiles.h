// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/registermap.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

// At most this many map files are read from one folder.
constexpr int MaxMapFilesPerFolder = 1000;

struct LoadedMaps {
    RegisterMapSet maps;
    // "FILE line N: ..." for each wrong line, and each file or folder that
    // could not be read; the rest applies.
    QStringList warnings;
    // A folder the user named that cannot be listed, with what to do.
    QString error;
};

// What one map file gave when it was last read, kept so that a folder read
// again parses only the files whose bytes changed.
class MapFileCache {
public:
    struct Entry {
        QByteArray digest; // of the file's bytes
        std::optional<RegisterMap> map;
        std::optional<CommandMap> commands; // a *.cmd file's
        QStringList warnings;
    };
    // Only files read by the latest load are kept: what it holds stays as
    // small as the folders are.
    const Entry *find(const QString &path, const QByteArray &digest) const;
    void store(const QString &path, Entry entry);
    void keepOnly(const QStringList &paths);
    qsizetype size() const { return m_entries.size(); }

private:
    QHash<QString, Entry> m_entries;
};

// Reads every *.map file (and *.cmd file: a command-based chip, into
// maps.commands()) of the folders, in name order. Folders come in
// rising priority: a map in a later folder replaces one of the same kind
// from an earlier folder, while two of one kind in the same folder are a
// warning and the first (by name) is kept. Missing default folders are
// skipped in silence; a missing named folder (--maps) is an error. Each
// file goes through the careful reading path: a regular file only, never
// waiting in open(), at most MaxMapFileSize bytes.
// With a cache, a file whose bytes are those of its last reading is not
// parsed again. A folder entry named *.map that is no file (a folder, or a
// link to one) is reported.
LoadedMaps loadRegisterMaps(const QStringList &defaultFolders, const QStringList &namedFolders = {},
                            MapFileCache *cache = nullptr);

// Where the tool looks without being told, lowest priority first: the
// installed share folder, then devices/ beside Devices.ini (the
// executable's folder), whose maps override the shipped ones.
QStringList defaultMapFolders(const QString &executablePath);
// The same for a tool told which Devices.ini to read: devices/ beside that
// file comes last, its maps overriding the others, as beside the default one.
QStringList defaultMapFolders(const QString &executablePath, const QString &devicesFile);

} // namespace zel
