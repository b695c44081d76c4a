// SPDX-License-Identifier: MIT
#include "app/windowfont.h"

#include <QDir>
#include <QFontDatabase>

// The fonts live in this static library; register them before use (the
// macro does not work inside a namespace).
static void registerFonts()
{
    Q_INIT_RESOURCE(fonts);
}

namespace zel {

void loadWindowFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    registerFonts();
    const QDir fonts(QStringLiteral(":/fonts"));
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

} // namespace zel
