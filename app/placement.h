// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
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

// How much of a lies under b, in square pixels.
inline qint64 coveredArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return qint64(common.width()) * common.height();
}

// Where a further window (a tool window of the program) stands, as the
// frame it gets: beside the main window's frame `mainFrame`, wholly on the
// area of the screen the main window mostly stands on, and covering neither
// the main window nor the program's other open windows (`others`, their
// frames) where that area has room for it. To the right of the main window,
// tops level, when it fits there; else below it, left edges level; else to
// the right of or below another window of the program; else left of or
// above the main window; else at the free place nearest to the main window.
// Where no place is free and the window may be made smaller down to
// `least`, it is cut to the free room on the right of or below the main
// window or another window (whichever leaves more of it). Else it stands
// where it covers the least of the main window (preferring the right, then
// below, left and above), and of that the least of the other windows. A
// window larger than the area is cut to the area's size.
inline QRect placedBeside(const QRect &mainFrame, QSize size, const QList<QRect> &areas, QSize least = QSize(),
                          const QList<QRect> &others = {})
{
    if (areas.isEmpty())
        return QRect(mainFrame.left() + mainFrame.width(), mainFrame.top(), size.width(), size.height());
    const QRect area = areaUnder(mainFrame, areas);
    size = size.boundedTo(area.size());
    const int w = size.width(), h = size.height();
    const int areaRight = area.left() + area.width(), areaBottom = area.top() + area.height();
    const auto x = [&](int pos) { return fitInto(pos, w, area.left(), areaRight); };
    const auto y = [&](int pos) { return fitInto(pos, h, area.top(), areaBottom); };
    const int right = mainFrame.left() + mainFrame.width(), below = mainFrame.top() + mainFrame.height();
    QList<QRect> obstacles{mainFrame};
    for (const QRect &o : others)
        if (o.intersects(area))
            obstacles << o;
    const auto free = [&](const QRect &r) {
        return std::none_of(obstacles.cbegin(), obstacles.cend(), [&](const QRect &o) { return o.intersects(r); });
    };

    // Whole places, the most wanted first; one that had to be moved onto
    // the screen counts only when it still covers nothing.
    if (x(right) == right && free(QRect(QPoint(right, y(mainFrame.top())), size)))
        return QRect(QPoint(right, y(mainFrame.top())), size);
    if (y(below) == below && free(QRect(QPoint(x(mainFrame.left()), below), size)))
        return QRect(QPoint(x(mainFrame.left()), below), size);
    QList<QPoint> wanted;
    for (const QRect &o : others) {
        wanted << QPoint(x(o.left() + o.width()), y(o.top())) << QPoint(x(o.left()), y(o.top() + o.height()));
    }
    wanted << QPoint(x(mainFrame.left() - w), y(mainFrame.top())) << QPoint(x(mainFrame.left()), y(mainFrame.top() - h));
    for (const QPoint &p : wanted)
        if (free(QRect(p, size)))
            return QRect(p, size);
    if (!others.isEmpty()) {
        // The covered area changes evenly between the places where an edge
        // of the window meets an edge of a window or of the screen, so a free
        // place, if there is one, lies at one of them.
        QList<int> xs{area.left(), areaRight - w}, ys{area.top(), areaBottom - h};
        for (const QRect &o : obstacles) {
            xs << x(o.left() + o.width()) << x(o.left() - w);
            ys << y(o.top() + o.height()) << y(o.top() - h);
        }
        const QPoint centre = mainFrame.center();
        QRect best;
        qint64 nearest = -1;
        for (int px : xs) {
            for (int py : ys) {
                const QRect r(px, py, w, h);
                const qint64 distance = (r.center() - centre).manhattanLength();
                if (free(r) && (nearest < 0 || distance < nearest)) {
                    nearest = distance;
                    best = r;
                }
            }
        }
        if (nearest >= 0)
            return best;
    }

    if (least.isValid() && !least.isEmpty()) {
        // The room at a place, up to the first window or the screen's edge:
        // made narrower first (then lower where still needed), or lower first.
        const auto cut = [&](QPoint p, bool widthFirst) {
            QSize room = size;
            for (int pass = 0; pass < 2; ++pass) {
                const bool across = (pass == 0) == widthFirst;
                int edge = across ? areaRight : areaBottom;
                for (const QRect &o : obstacles) {
                    const bool level = across ? o.top() < p.y() + room.height() && p.y() < o.top() + o.height()
                                              : o.left() < p.x() + room.width() && p.x() < o.left() + o.width();
                    if (!level)
                        continue;
                    const int start = across ? o.left() : o.top(), end = across ? o.left() + o.width() : o.top() + o.height();
                    const int at = across ? p.x() : p.y();
                    if (start <= at && at < end)
                        return QRect();
                    if (start > at)
                        edge = std::min(edge, start);
                }
                if (across)
                    room.setWidth(std::min(room.width(), edge - p.x()));
                else
                    room.setHeight(std::min(room.height(), edge - p.y()));
            }
            return QRect(p, room);
        };
        QList<QPoint> corners{QPoint(right, y(mainFrame.top())), QPoint(x(mainFrame.left()), below)};
        for (const QRect &o : others)
            corners << QPoint(o.left() + o.width(), y(o.top())) << QPoint(x(o.left()), o.top() + o.height());
        QList<QRect> cuts;
        for (const QPoint &c : corners)
            cuts << cut(c, true) << cut(c, false);
        QRect best;
        qint64 most = 0;
        for (const QRect &c : cuts) {
            const qint64 kept = qint64(c.width()) * c.height();
            if (c.width() >= least.width() && c.height() >= least.height() && area.contains(c) && kept > most) {
                most = kept;
                best = c;
            }
        }
        if (most > 0)
            return best;
    }

    const int xs[] = {x(right), x(mainFrame.left()), x(mainFrame.left() - w), x(area.left()), x(areaRight - w), x(right - w)};
    const int ys[] = {y(mainFrame.top()), y(below), y(mainFrame.top() - h), y(area.top()), y(areaBottom - h), y(below - h)};
    QList<QPoint> places{{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[0]}, {xs[1], ys[2]}};
    for (int px : xs)
        for (int py : ys)
            places.append({px, py});
    QRect best;
    qint64 fewest = -1, fewestOthers = -1;
    for (const QPoint &p : places) {
        const QRect r(p, size);
        const qint64 covered = coveredArea(mainFrame, r);
        qint64 coveredOthers = 0;
        for (const QRect &o : others)
            coveredOthers += coveredArea(o, r);
        if (fewest < 0 || covered < fewest || (covered == fewest && coveredOthers < fewestOthers)) {
            fewest = covered;
            fewestOthers = coveredOthers;
            best = r;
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
        // The program's other windows that are open now, not its menus and
        // tooltips.
        QList<QRect> others;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *w : windows) {
            const Qt::WindowType type = w->windowType();
            if (w != m_window && w != m_main && w->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
                others << w->frameGeometry();
        }
        const QRect spot = placedBeside(m_main->frameGeometry(), frameSize, screenAreas(), least, others);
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
// as placedBeside() says, its frame included, clear of the program's other
// open windows where the screen has room, and cuts it (not below its
// smallest size) to the free room or to the screen. Call it once, before
// the window is first shown: the window then keeps its place (or the one the user gives it)
// whenever it is shown again. Until a window manager has framed the window
// its frame is taken to be as wide as the main window's; when it turns out
// otherwise, the window is placed again by its real frame.
inline void placeBeside(QWidget *window, const QWidget *mainWindow)
{
    new BesidePlacement(window, mainWindow);
}

} // namespace zel
