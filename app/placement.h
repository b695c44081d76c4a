// SPDX-License-Identifier: MIT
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

} // namespace zel
