#pragma once

#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace zel {

// Where a window whose frame is laid out at `frame` stands: there, when it
// lies wholly within the available area of the screen it mostly stands on;
// otherwise moved the least distance that brings it onto that area. A window
// larger than the area keeps its top-left corner (the title bar) on it. A
// frame on no screen at all goes to the first area (the primary screen).
inline QPoint placedOnScreen(const QRect &frame, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return frame.topLeft();
    QRect area = areas.constFirst();
    qint64 best = 0;
    for (const QRect &a : areas) {
        const QRect common = a.intersected(frame);
        const qint64 covered = qint64(common.width()) * common.height();
        if (covered > best) {
            best = covered;
            area = a;
        }
    }
    const auto fit = [](int pos, int size, int low, int high) {
        if (pos + size > high)
            pos = high - size;
        return pos < low ? low : pos;
    };
    return {fit(frame.x(), frame.width(), area.left(), area.left() + area.width()),
            fit(frame.y(), frame.height(), area.top(), area.top() + area.height())};
}

// Moves a top-level window to its laid-out place, or as near to it as the
// screens allow. The frame counts as far as it is known: before the window
// is first shown only the client area is.
inline void placeOnScreen(QWidget *window, const QPoint &laidOut)
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    window->move(placedOnScreen(QRect(laidOut, window->frameGeometry().size()), areas));
}

} // namespace zel
