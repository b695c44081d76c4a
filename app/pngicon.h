// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>

namespace zel {

// An icon from the tool's own PNG resources, one picture per size. Read as
// PNG and nothing else: left to guess, Qt loads every image plugin to offer
// it the file first, which took longer at start-up than the whole window.
inline QIcon pngIcon(const QStringList &resources)
{
    QIcon icon;
    for (const QString &resource : resources) {
        QImageReader reader(resource, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace zel
