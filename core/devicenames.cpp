// SPDX-License-Identifier: MIT
#include "core/devicenames.h"

#include <QDir>

#include <array>

namespace zel {

bool isWindowsDeviceName(QStringView path)
{
    // Device paths reach the device namespace whatever follows the prefix.
    const auto isSeparator = [](QChar c) { return c == u'\\' || c == u'/'; };
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1])
        && (path[2] == u'.' || path[2] == u'?') && isSeparator(path[3]))
        return true;

    // Only the last component counts: a folder cannot carry a device's name.
    qsizetype start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]) && !(start == 2 && path[1] == u':'))
        --start;
    QStringView name = path.sliced(start);
    // Windows ignores an extension, a stream name and trailing blanks after
    // a device's name: "nul.txt", "CON:" and "aux .bin" are devices too.
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name[i] == u'.' || name[i] == u':')
                return i;
        }
        return name.size();
    }();
    name = name.first(cut);
    while (!name.isEmpty() && name.back() == u' ')
        name.chop(1);

    static constexpr std::array<QStringView, 6> plain{u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const QStringView device : plain) {
        if (name.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (name.size() != 4)
        return false;
    const QStringView stem = name.first(3);
    if (stem.compare(u"COM", Qt::CaseInsensitive) != 0 && stem.compare(u"LPT", Qt::CaseInsensitive) != 0)
        return false;
    // COM1-COM9 and LPT1-LPT9, and the superscript digits ¹ ² ³ that Windows
    // also takes for 1, 2, 3 there; COM0 and LPT0 are plain names.
    const char16_t digit = name[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
}

QString windowsSystemPath(const QString &absolutePath)
{
    // A new folder's name must leave room for an 8.3 file name in it.
    constexpr qsizetype shortest = 248;
    QString path = absolutePath;
    path.replace(u'/', u'\\');
    if (path.size() < shortest)
        return path;
    const bool unc = path.startsWith(QLatin1String("\\\\"));
    const bool drive = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    if (!unc && !drive)
        return path;
    // \\server\share\... keeps its two leading backslashes out of the cleaning.
    QString clean = QDir::cleanPath(QString(unc ? path.mid(2) : path).replace(u'\\', u'/'));
    clean.replace(u'/', u'\\');
    return (unc ? QStringLiteral("\\\\?\\UNC\\") : QStringLiteral("\\\\?\\")) + clean;
}

} // namespace zel
