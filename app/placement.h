// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace zel {

// pos moved the least so that pos..pos + size lies within low..high; a
// size larger than that keeps pos at low.
int fitInto(int pos, int size, int low, int high);

// The area that `frame` covers most, or the first (the primary screen's)
// when it lies on none.
QRect areaUnder(const QRect &frame, const QList<QRect> &areas);

// Where a window whose frame is laid out at `frame` stands: there, when it
// lies wholly within the available area of the screen it mostly stands on;
// otherwise moved the least distance that brings it onto that area. A window
// larger than the area keeps its top-left corner (the title bar) on it. A
// frame on no screen at all goes to the first area (the primary screen).
QPoint placedOnScreen(const QRect &frame, const QList<QRect> &areas);

// How much of a lies under b, in square pixels.
qint64 coveredArea(const QRect &a, const QRect &b);

// Where a further window (a tool window of the program) stands, as the
// frame it gets: beside the main window's frame `mainFrame`, wholly on the
// area of the screen the main window mostly stands on, never over the main
// window where that area has room beside it, and clear of the program's
// other open windows (`others`, their frames) where the area has room for
// that too. In this order:
//  1. whole, to the right of the main window, tops level; else below it,
//     left edges level; else to the right of or below another window; else
//     left of or above the main window;
//  2. where it may be made smaller down to `least`: cut to the free room on
//     the right of or below the main window, edges level with it (whichever
//     keeps more of it);
//  3. whole, at the free place nearest to the main window;
//  4. cut to the free room on the right of or below another window;
//  5. beside the main window, clear of it, cut to the room there (down to
//     `least`), where it covers the least of the other windows, then keeps
//     the most of itself, then stands level with the main window;
//  6. where it covers the least of the main window (preferring the right,
//     then below, left and above), and of that the least of the others.
// A window larger than the area is cut to the area's size.
QRect placedBeside(const QRect &mainFrame, QSize size, const QList<QRect> &areas, QSize least = QSize(),
                   const QList<QRect> &others = {});

// The free areas of all screens (without panels and docks), the primary
// screen's first.
QList<QRect> screenAreas();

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
