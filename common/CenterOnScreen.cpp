/*
 * Places windows on a screen or over the window that opened them. The arithmetic is in two
 * functions that touch no widget; centeredWithin builds on centeredOnScreen and adds the limits of
 * the usable area. openOver sets the parent and leaves a filter on the window, which does the
 * placing later, when show and resize events arrive.
 */
#include "CenterOnScreen.h"

#include "TopMostParent.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

QRect availableArea(const QWidget* widget)
{
    const QScreen* screen = widget->screen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centres its window on its parent's window at each show and keeps it on
// the screen as it grows; a child of the window, so it goes with it.
class OverOpener : public QObject
{
public:
    explicit OverOpener(QWidget* window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* window = qobject_cast<QWidget*>(watched);
        if (!window || watched != parent())
            return false;
        // A spontaneous show comes from the window system, as on restoring a minimised window, and
        // must not move it back over its opener.
        if (event->type() == QEvent::Show && !event->spontaneous())
            centre(window);
        else if (event->type() == QEvent::Resize && window->isVisible())
            keepOnScreen(window);
        // The window still handles the event itself.
        return false;
    }

private:
    static void centre(QWidget* window)
    {
        const QWidget* opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!opener || !opener->isVisible()) {
            centerOnScreen(window);
            return;
        }
        // Limits come from the opener's screen, where the window is about to appear.
        window->move(centeredWithin(opener->frameGeometry(), window->size(), availableArea(opener)));
    }

    static void keepOnScreen(QWidget* window)
    {
        const QRect frame = window->frameGeometry();
        // Centring a frame within itself gives its own corner, so only the limits can move it.
        const QPoint place = centeredWithin(frame, frame.size(), availableArea(window));
        if (place != frame.topLeft())
            window->move(place);
    }
};

} // namespace

QPoint centeredOnScreen(const QRect& screen, const QSize& windowSize)
{
    // A 400 x 300 window on a 1920 x 1080 screen at 0,0 goes to 760,390.
    return {screen.x() + (screen.width() - windowSize.width()) / 2,
            screen.y() + (screen.height() - windowSize.height()) / 2};
}

void centerOnScreen(QWidget* widget)
{
    if (!widget)
        return;
    const QScreen* screen = widget->screen();
    if (!screen)
        return;
    widget->move(centeredOnScreen(screen->geometry(), widget->size()));
}

QPoint centeredWithin(const QRect& over, const QSize& windowSize, const QRect& available)
{
    QPoint place = centeredOnScreen(over, windowSize);
    if (available.isEmpty())
        return place;
    // The + 1 is there because QRect::right() is left + width - 1. qMax comes last so that a
    // window too wide for the area keeps its left edge visible: 2000 on 1920 gives -40, then -80,
    // then 0.
    place.setX(qMax(available.left(), qMin(place.x(), available.right() + 1 - windowSize.width())));
    place.setY(qMax(available.top(), qMin(place.y(), available.bottom() + 1 - windowSize.height())));
    return place;
}

void openOver(QWidget* window, QWidget* from)
{
    if (!window)
        return;
    QWidget* opener = openerWindow(from);
    // Passing the flags with Qt::Window keeps it a window of its own; setParent also hides it, so
    // call this before showing it.
    if (opener && opener != window && window->parentWidget() != opener)
        window->setParent(opener, window->windowFlags() | Qt::Window);
    new OverOpener(window);
}
