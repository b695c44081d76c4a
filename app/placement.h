// SPDX-License-Identifier: MIT
#pragma once

#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

// Keeps a top-level window at its laid-out place, or as near to it as the
// screens allow. Before the window is first shown only its client area is
// known, so it is placed by that at once and placed again, frame included,
// as soon as the frame is known (at once offscreen, once the window manager
// has framed it on X11).
class ScreenPlacement : public QObject {
public:
    ScreenPlacement(QWidget *window, const QPoint &laidOut) : QObject(window), m_window(window), m_laidOut(laidOut)
    {
        place();
        window->installEventFilter(this);
    }

    void place() const
    {
        QList<QRect> areas;
        QScreen *primary = QGuiApplication::primaryScreen();
        if (primary)
            areas << primary->availableGeometry();
        for (QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                areas << screen->availableGeometry();
        m_window->move(placedOnScreen(QRect(m_laidOut, m_window->frameGeometry().size()), areas));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
            && m_window->frameGeometry().size() != m_window->size()) {
            m_window->removeEventFilter(this);
            place();
        }
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_laidOut;
};

// Puts a new window of the tool beside the main window, never over it: to
// the right of the main window's frame when it fits on that screen's
// available area, else to its left, below or above it; where none of those
// has room, in the largest of them, made as small as it must (not below its
// minimum size).
inline void placeBeside(QWidget *window, const QWidget *mainWindow)
{
    if (!window || !mainWindow)
        return;
    const QRect main = mainWindow->frameGeometry();
    QScreen *screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(main.right() + 1, main.top());
        return;
    }
    const QRect area = screen->availableGeometry();
    // Before the first show only the client area is known; the main
    // window's frame stands in for the new one's.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size()
                                            : mainWindow->frameGeometry().size() - mainWindow->size();
    const QSize size = window->size() + frame;
    const QRect free[] = {
        QRect(QPoint(main.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
        QRect(QPoint(area.left(), area.top()), QPoint(main.left() - 1, area.bottom())),
        QRect(QPoint(area.left(), main.bottom() + 1), QPoint(area.right(), area.bottom())),
        QRect(QPoint(area.left(), area.top()), QPoint(area.right(), main.top() - 1)),
    };
    // Next to the main window on that side, level with it where room allows.
    const auto placeIn = [&](int side, QSize want) {
        const QRect &room = free[side];
        const QPoint at[] = {{room.left(), main.top()},
                             {room.right() + 1 - want.width(), main.top()},
                             {main.left(), room.top()},
                             {main.left(), room.bottom() + 1 - want.height()}};
        return placedOnScreen(QRect(at[side], want), {room});
    };
    for (int side = 0; side < 4; ++side) {
        if (free[side].width() >= size.width() && free[side].height() >= size.height()) {
            window->move(placeIn(side, size));
            return;
        }
    }
    const auto area2 = [](const QRect &r) { return qint64(std::max(0, r.width())) * std::max(0, r.height()); };
    int best = 0;
    for (int side = 1; side < 4; ++side)
        if (area2(free[side]) > area2(free[best]))
            best = side;
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize fitted(std::max(least.width(), std::min(window->width(), free[best].width() - frame.width())),
                       std::max(least.height(), std::min(window->height(), free[best].height() - frame.height())));
    window->resize(fitted);
    window->move(placeIn(best, fitted + frame));
}

} // namespace zel
