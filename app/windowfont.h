// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QToolTip>

namespace zel {

// Registers the windows' own fonts (Liberation Sans Narrow, Liberation Mono),
// which travel inside the program, so that the windows look the same with or
// without them installed; once, before the first window is built.
void loadWindowFonts();

// The monospace face of the same family as `font` ("Liberation Mono" beside
// "Liberation Sans Narrow", "DejaVu Sans Mono" beside "DejaVu Sans"), at the
// same size; the system's fixed font where the family has none.
inline QFont monospaceLike(const QFont &font)
{
    QFont fixed = font;
    const QStringList words = font.family().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList families = QFontDatabase::families();
    QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (qsizetype n = words.size(); n > 0; --n) {
        const QString candidate = QStringList(words.mid(0, n)).join(QLatin1Char(' ')) + QStringLiteral(" Mono");
        if (families.contains(candidate)) {
            family = candidate;
            break;
        }
    }
    fixed.setFamilies({family});
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    return fixed;
}

// Makes `font` the face of everything the program shows outside its own
// windows too: message boxes, file dialogs, menus and tooltips, which
// otherwise take the platform's font and size.
inline void useWindowFontEverywhere(const QFont &font)
{
    QApplication::setFont(font);
    QToolTip::setFont(font);
}

} // namespace zel
