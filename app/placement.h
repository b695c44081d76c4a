// SPDX-License-Identifier: MIT
#pragma once

#include <QGuiApplication>
#include <QEvent>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace zel {

// pos moved the least so that pos..pos + size lies within low..high; a
// size larger than that keeps pos at low.
inline int fitInto(int pos, int size, int low, int high)
{
    if (pos + size > high)
        pos = high - size;
    return pos < low ? low : pos;
}

// The area that `frame` covers most, or the first (the primary screen's)
// when it lies on none.
inline QRect areaUnder(const QRect &frame, const QList<QRect> &areas)
{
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
    return area;
}

// Where a window whose frame is laid out at `frame` stands: there, when it
// lies wholly within the available area of the screen it mostly stands on;
// otherwise moved the least distance that brings it onto that area. A window
// larger than the area keeps its top-left corner (the title bar) on it. A
// frame on no screen at all goes to the first area (the primary screen).
inline QPoint placedOnScreen(const QRect &frame, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return frame.topLeft();
    const QRect area = areaUnder(frame, areas);
    return {fitInto(frame.x(), frame.width(), area.left(), area.left() + area.width()),
            fitInto(frame.y(), frame.height(), area.top(), area.top() + area.height())};
}

// Where a further window (a tool window of the program) stands, as the
// frame it gets: beside the main window's frame `mainFrame` and wholly on
// the area of the screen the main window mostly stands on. To the right
// of the main window, tops level, when it fits there; else below it, left
// edges level; else, when the window may be made smaller down to `least`,
// cut to the room on the right or below (whichever leaves more of it); else
// wherever on that area it covers the least of the main window (preferring
// the right, then below, left and above). A window larger than the area is
// cut to the area's size.
inline QRect placedBeside(const QRect &mainFrame, QSize size, const QList<QRect> &areas, QSize least = QSize())
{
    if (areas.isEmpty())
        return QRect(mainFrame.left() + mainFrame.width(), mainFrame.top(), size.width(), size.height());
    const QRect area = areaUnder(mainFrame, areas);
    size = size.boundedTo(area.size());
    const int w = size.width(), h = size.height();
    const auto x = [&](int pos) { return fitInto(pos, w, area.left(), area.left() + area.width()); };
    const auto y = [&](int pos) { return fitInto(pos, h, area.top(), area.top() + area.height()); };
    const int right = mainFrame.left() + mainFrame.width(), below = mainFrame.top() + mainFrame.height();

    if (x(right) == right)
        return QRect(QPoint(right, y(mainFrame.top())), size);
    if (y(below) == below)
        return QRect(QPoint(x(mainFrame.left()), below), size);

    if (least.isValid() && !least.isEmpty()) {
        const int roomRight = area.left() + area.width() - right, roomBelow = area.top() + area.height() - below;
        const QSize atRight(roomRight, h), atBelow(w, roomBelow);
        const bool rightFits = roomRight >= least.width(), belowFits = roomBelow >= least.height();
        if (rightFits && (!belowFits || qint64(roomRight) * h >= qint64(w) * roomBelow))
            return QRect(QPoint(right, fitInto(mainFrame.top(), h, area.top(), area.top() + area.height())), atRight);
        if (belowFits)
            return QRect(QPoint(fitInto(mainFrame.left(), w, area.left(), area.left() + area.width()), below), atBelow);
    }

    // The covered area changes evenly between the places where an edge of
    // the window meets an edge of the main window or of the screen, so the
    // least of it lies at one of them.
    const int xs[] = {x(right), x(mainFrame.left()), x(mainFrame.left() - w), x(area.left()),
                      x(area.left() + area.width() - w), x(right - w)};
    const int ys[] = {y(mainFrame.top()), y(below), y(mainFrame.top() - h), y(area.top()),
                      y(area.top() + area.height() - h), y(below - h)};
    QList<QPoint> places{{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[0]}, {xs[1], ys[2]}};
    for (int px : xs)
        for (int py : ys)
            places.append({px, py});
    QRect best;
    qint64 fewest = -1;
    for (const QPoint &p : places) {
        const QRect common = mainFrame.intersected(QRect(p, size));
        const qint64 covered = qint64(common.width()) * common.height();
        if (fewest < 0 || covered < fewest) {
            fewest = covered;
            best = QRect(p, size);
        }
    }
    return best;
}

// The free areas of all screens (without panels and docks), the primary
// screen's first.
inline QList<QRect> screenAreas()
{
    QList<QRect> areas;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != primary)
            areas << screen->availableGeometry();
    return areas;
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

    void place() const { m_window->move(placedOnScreen(QRect(m_laidOut, m_window->frameGeometry().size()), screenAreas())); }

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

// What placeBeside() leaves on the window: it places the window at once and
// again by its real frame, should that differ from the estimate, when the
// window is first shown.
class BesidePlacement : public QObject {
public:
    BesidePlacement(QWidget *window, const QWidget *mainWindow)
        : QObject(window), m_window(window), m_main(mainWindow), m_size(window->size())
    {
        const QRect main = mainWindow->geometry(), mainFrame = mainWindow->frameGeometry();
        m_frame = QMargins(main.left() - mainFrame.left(), main.top() - mainFrame.top(),
                           mainFrame.right() - main.right(), mainFrame.bottom() - main.bottom());
        place();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_window)
            return false;
        if (type == QEvent::Hide) {
            m_window->removeEventFilter(this);
        } else if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
            const QRect inner = m_window->geometry(), outer = m_window->frameGeometry();
            if (inner != outer) {
                m_window->removeEventFilter(this);
                const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
                if (frame != m_frame) {
                    m_frame = frame;
                    place();
                }
            }
        }
        return false;
    }

private:
    void place() const
    {
        const QSize frameSize = m_size.grownBy(m_frame);
        const QSize least = m_window->minimumSizeHint().expandedTo(m_window->minimumSize()).grownBy(m_frame);
        const QRect spot = placedBeside(m_main->frameGeometry(), frameSize, screenAreas(), least);
        const QSize inner = spot.size().shrunkBy(m_frame);
        if (inner != m_window->size())
            m_window->resize(inner);
        m_window->move(spot.topLeft());
    }

    QWidget *m_window;
    const QWidget *m_main;
    QSize m_size; // as the window was made, before any cut
    QMargins m_frame;
};

// Puts a further top-level window of the program beside the main window
// as placedBeside() says, its frame included, and cuts it (not below its
// smallest size) to the room beside the main window or to the screen. Call it once, before the window is first
// shown: the window then keeps its place (or the one the user gives it)
// whenever it is shown again. Until a window manager has framed the window
// its frame is taken to be as wide as the main window's; when it turns out
// otherwise, the window is placed again by its real frame.
inline void placeBeside(QWidget *window, const QWidget *mainWindow)
{
    new BesidePlacement(window, mainWindow);
}

} // namespace zel
