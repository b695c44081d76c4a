// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/registermap.h"

#include <QString>
#include <QStringList>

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

// Reads every *.map file of the folders, in name order. Folders come in
// rising priority: a map in a later folder replaces one of the same kind
// from an earlier folder, while two of one kind in the same folder are a
// warning and the first (by name) is kept. Missing default folders are
// skipped in silence; a missing named folder (--maps) is an error. Each
// file goes through the careful reading path: a regular file only, never
// waiting in open(), at most MaxMapFileSize bytes.
LoadedMaps loadRegisterMaps(const QStringList &defaultFolders, const QStringList &namedFolders = {});

// Where the tool looks without being told, lowest priority first: the
// installed share folder, then devices/ beside Devices.ini (the
// executable's folder), whose maps override the shipped ones.
QStringList defaultMapFolders(const QString &executablePath);

} // namespace zel
