// SPDX-License-Identifier: MIT
#include "app/placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace zel {

int fitInto(int pos, int size, int low, int high)
{
    if (pos + size > high)
        pos = high - size;
    return pos < low ? low : pos;
}

QRect areaUnder(const QRect &frame, const QList<QRect> &areas)
{
    QRect area = areas.constFirst();
    qint64 best = 0;
    for (const QRect &a : areas) {
        const qint64 covered = coveredArea(a, frame);
        if (covered > best) {
            best = covered;
            area = a;
        }
    }
    return area;
}

QPoint placedOnScreen(const QRect &frame, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return frame.topLeft();
    const QRect area = areaUnder(frame, areas);
    return {fitInto(frame.x(), frame.width(), area.left(), area.left() + area.width()),
            fitInto(frame.y(), frame.height(), area.top(), area.top() + area.height())};
}

qint64 coveredArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return qint64(common.width()) * common.height();
}

namespace {

// The screen area, the main window and the other windows on that area, as
// every step of placedBeside() sees them.
struct Desk {
    QRect area;
    QRect main;
    QList<QRect> others;
    QList<QRect> obstacles; // the main window first

    int areaRight() const { return area.left() + area.width(); }
    int areaBottom() const { return area.top() + area.height(); }
    int right() const { return main.left() + main.width(); }
    int below() const { return main.top() + main.height(); }

    bool free(const QRect &r) const
    {
        return std::none_of(obstacles.cbegin(), obstacles.cend(), [&](const QRect &o) { return o.intersects(r); });
    }
    qint64 coversOthers(const QRect &r) const
    {
        qint64 covered = 0;
        for (const QRect &o : others)
            covered += coveredArea(o, r);
        return covered;
    }

    // The room at p up to the first window or the screen's edge, made
    // narrower first (then lower where still needed), or lower first; none
    // when p itself lies on a window.
    QRect cut(QPoint p, QSize size, bool widthFirst) const
    {
        QSize room = size;
        for (int pass = 0; pass < 2; ++pass) {
            const bool across = (pass == 0) == widthFirst;
            int edge = across ? areaRight() : areaBottom();
            for (const QRect &o : obstacles) {
                const bool level = across ? o.top() < p.y() + room.height() && p.y() < o.top() + o.height()
                                          : o.left() < p.x() + room.width() && p.x() < o.left() + o.width();
                if (!level)
                    continue;
                const int start = across ? o.left() : o.top();
                const int end = across ? o.left() + o.width() : o.top() + o.height();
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
    }

    // Of the cuts at these corners, the one that keeps the most of the
    // window, at least `least`; an empty rectangle when none does.
    QRect bestCut(const QList<QPoint> &corners, QSize size, QSize least) const
    {
        QRect best;
        qint64 most = 0;
        for (const QPoint &c : corners) {
            for (const bool widthFirst : {true, false}) {
                const QRect r = cut(c, size, widthFirst);
                const qint64 kept = qint64(r.width()) * r.height();
                if (r.width() >= least.width() && r.height() >= least.height() && area.contains(r) && kept > most) {
                    most = kept;
                    best = r;
                }
            }
        }
        return best;
    }

    // Step 5: the strips beside the main window, each as wide (or as high)
    // as the room there allows, slid and shortened along the main window's
    // side to cover the least of the other windows. An empty rectangle when
    // no strip has room for `least`.
    QRect clearOfMain(QSize size, QSize least) const
    {
        struct Strip {
            bool vertical; // beside the main window's left or right side
            int cross;     // x of a vertical strip, y of a horizontal one
            int thickness;
        };
        const int leftX = std::max(area.left(), main.left() - size.width());
        const int aboveY = std::max(area.top(), main.top() - size.height());
        const Strip strips[] = {
            {true, right(), std::min(size.width(), areaRight() - right())},
            {false, below(), std::min(size.height(), areaBottom() - below())},
            {true, leftX, main.left() - leftX},
            {false, aboveY, main.top() - aboveY},
        };
        QRect best;
        qint64 fewest = -1, most = 0;
        bool bestLevel = false;
        for (const Strip &s : strips) {
            const int full = s.vertical ? size.height() : size.width();
            const int shortest = s.vertical ? least.height() : least.width();
            if (s.thickness < (s.vertical ? least.width() : least.height()) || s.thickness <= 0)
                continue;
            const int low = s.vertical ? area.top() : area.left();
            const int high = s.vertical ? areaBottom() : areaRight();
            const int level = s.vertical ? main.top() : main.left();
            // Between edges of windows and of the screen the covered area
            // changes evenly, so the least lies where such edges meet.
            QList<int> lengths{full, shortest};
            QList<int> edges{low, high, level};
            for (const QRect &o : others) {
                const int start = s.vertical ? o.top() : o.left();
                const int end = start + (s.vertical ? o.height() : o.width());
                edges << start << end;
                lengths << start - low << high - end;
            }
            for (int length : lengths) {
                if (length < shortest || length > full)
                    continue;
                for (int edge : edges) {
                    for (int start : {edge, edge - length}) {
                        const int at = fitInto(start, length, low, high);
                        const QRect r = s.vertical ? QRect(s.cross, at, s.thickness, length)
                                                   : QRect(at, s.cross, length, s.thickness);
                        if (!area.contains(r) || r.intersects(main))
                            continue;
                        const qint64 covered = coversOthers(r);
                        const qint64 kept = qint64(r.width()) * r.height();
                        const bool isLevel = at == level;
                        if (fewest < 0 || covered < fewest || (covered == fewest && kept > most)
                            || (covered == fewest && kept == most && isLevel && !bestLevel)) {
                            fewest = covered;
                            most = kept;
                            bestLevel = isLevel;
                            best = r;
                        }
                    }
                }
            }
        }
        return best;
    }
};

} // namespace

QRect placedBeside(const QRect &mainFrame, QSize size, const QList<QRect> &areas, QSize least,
                   const QList<QRect> &others)
{
    if (areas.isEmpty())
        return QRect(mainFrame.left() + mainFrame.width(), mainFrame.top(), size.width(), size.height());
    Desk desk;
    desk.area = areaUnder(mainFrame, areas);
    desk.main = mainFrame;
    desk.obstacles << mainFrame;
    for (const QRect &o : others) {
        if (o.intersects(desk.area)) {
            desk.others << o;
            desk.obstacles << o;
        }
    }
    const QRect &area = desk.area;
    size = size.boundedTo(area.size());
    const bool mayCut = least.isValid() && !least.isEmpty();
    least = mayCut ? least.boundedTo(size) : size;
    const int w = size.width(), h = size.height();
    const auto x = [&](int pos) { return fitInto(pos, w, area.left(), desk.areaRight()); };
    const auto y = [&](int pos) { return fitInto(pos, h, area.top(), desk.areaBottom()); };
    const int right = desk.right(), below = desk.below();

    // 1. Whole places, the most wanted first; one that had to be moved onto
    // the screen counts only when it still covers nothing.
    if (x(right) == right && desk.free(QRect(QPoint(right, y(mainFrame.top())), size)))
        return QRect(QPoint(right, y(mainFrame.top())), size);
    if (y(below) == below && desk.free(QRect(QPoint(x(mainFrame.left()), below), size)))
        return QRect(QPoint(x(mainFrame.left()), below), size);
    QList<QPoint> wanted;
    for (const QRect &o : desk.others)
        wanted << QPoint(x(o.left() + o.width()), y(o.top())) << QPoint(x(o.left()), y(o.top() + o.height()));
    wanted << QPoint(x(mainFrame.left() - w), y(mainFrame.top())) << QPoint(x(mainFrame.left()), y(mainFrame.top() - h));
    for (const QPoint &p : wanted)
        if (desk.free(QRect(p, size)))
            return QRect(p, size);

    // 2. Cut to the room beside the main window, level with it: a window
    // that stands off the main window's edge looks misplaced.
    if (mayCut) {
        const QRect r = desk.bestCut({QPoint(right, y(mainFrame.top())), QPoint(x(mainFrame.left()), below)}, size, least);
        if (!r.isEmpty())
            return r;
    }

    // 3. The covered area changes evenly between the places where an edge
    // of the window meets an edge of a window or of the screen, so a free
    // place, if there is one, lies at one of them.
    if (!desk.others.isEmpty()) {
        QList<int> xs{area.left(), desk.areaRight() - w}, ys{area.top(), desk.areaBottom() - h};
        for (const QRect &o : desk.obstacles) {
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
                if (desk.free(r) && (nearest < 0 || distance < nearest)) {
                    nearest = distance;
                    best = r;
                }
            }
        }
        if (nearest >= 0)
            return best;
    }

    if (mayCut) {
        // 4. Cut to the room beside another window.
        QList<QPoint> corners;
        for (const QRect &o : desk.others)
            corners << QPoint(o.left() + o.width(), y(o.top())) << QPoint(x(o.left()), o.top() + o.height());
        const QRect r = desk.bestCut(corners, size, least);
        if (!r.isEmpty())
            return r;
    }

    // 5. Clear of the main window, over as little of the others as may be.
    if (const QRect r = desk.clearOfMain(size, least); !r.isEmpty())
        return r;

    // 6. Over as little of the main window as may be.
    const int xs[] = {x(right), x(mainFrame.left()), x(mainFrame.left() - w), x(area.left()), x(desk.areaRight() - w), x(right - w)};
    const int ys[] = {y(mainFrame.top()), y(below), y(mainFrame.top() - h), y(area.top()), y(desk.areaBottom() - h), y(below - h)};
    QList<QPoint> places{{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[0]}, {xs[1], ys[2]}};
    for (int px : xs)
        for (int py : ys)
            places.append({px, py});
    QRect best;
    qint64 fewest = -1, fewestOthers = -1;
    for (const QPoint &p : places) {
        const QRect r(p, size);
        const qint64 covered = coveredArea(mainFrame, r);
        const qint64 coveredOthers = desk.coversOthers(r);
        if (fewest < 0 || covered < fewest || (covered == fewest && coveredOthers < fewestOthers)) {
            fewest = covered;
            fewestOthers = coveredOthers;
            best = r;
        }
    }
    return best;
}

QList<QRect> screenAreas()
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

} // namespace zel
