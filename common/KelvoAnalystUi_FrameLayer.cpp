/*
 * Turns mouse events of a window's native QWindow into system moves, system resizes, cursor
 * changes and a maximize signal. One event filter sits on the widget, just to notice when its
 * native window appears or changes; a second sits on that native window, and its mouse events are
 * sorted by the zone they fall in. A caption press only arms a move, which starts once the mouse
 * is dragged far enough and is dropped by a release or double click. Events handled here return
 * true and go no further.
 */
#include "KelvoAnalystUi_FrameLayer.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

using namespace KelvoAnalystUi_FrameZones;

namespace {

Qt::Edges edgesOf(Zone zone)
{
    switch (zone) {
    case Left:
        return Qt::LeftEdge;
    case Right:
        return Qt::RightEdge;
    case Top:
        return Qt::TopEdge;
    case Bottom:
        return Qt::BottomEdge;
    case TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// Expects a border zone: TopRight and BottomLeft share the default, and showCursorFor keeps Client
// and Caption away.
Qt::CursorShape cursorOf(Zone zone)
{
    switch (zone) {
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::SizeBDiagCursor;
    }
}

} // namespace

KelvoAnalystUi_FrameLayer::KelvoAnalystUi_FrameLayer(QWidget* window, QWidget* head)
    : QObject(window)
    , m_window(window)
    , m_head(head)
{
    window->installEventFilter(this);
    watchNativeWindow();
}

Zone KelvoAnalystUi_FrameLayer::zoneAt(const QPoint& point) const
{
    // Without a head an empty rectangle is passed, which contains no point, so the result is a
    // border zone or Client.
    if (!m_head)
        return hitZone(point, m_window->size(), m_window->isMaximized(), QRect(), {});
    const QRect head(m_head->mapTo(m_window, QPoint(0, 0)), m_head->size());
    QVector<QRect> buttons;
    for (QPushButton* button : m_head->findChildren<QPushButton*>()) {
        if (button->isVisible())
            buttons.append(QRect(button->mapTo(m_window, QPoint(0, 0)), button->size()));
    }
    return hitZone(point, m_window->size(), m_window->isMaximized(), head, buttons);
}

bool KelvoAnalystUi_FrameLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The native window may not exist yet at construction and may be replaced later, so both
        // events look it up again.
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            watchNativeWindow();
        return false;
    }
    if (watched != m_native)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouseEvent(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

void KelvoAnalystUi_FrameLayer::watchNativeWindow()
{
    QWindow* native = m_window->windowHandle();
    if (native == m_native)
        return;
    // A native window destroyed meanwhile reads as null through the QPointer, so the filter is
    // removed only from a living one.
    if (m_native)
        m_native->removeEventFilter(this);
    m_native = native;
    if (native)
        native->installEventFilter(this);
}

bool KelvoAnalystUi_FrameLayer::mouseEvent(QMouseEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        m_movePending = false;
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        // The move starts once the pressed mouse leaves its place: a window
        // manager that took the mouse at the press would eat the second
        // click of a double click.
        if (m_movePending && (event->buttons() & Qt::LeftButton)
            && (event->pos() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_movePending = false;
            m_native->startSystemMove();
            return true;
        }
        if (event->buttons() == Qt::NoButton)
            showCursorFor(zoneAt(event->pos()));
        return false;
    }
    const Zone zone = zoneAt(event->pos());
    if (event->button() != Qt::LeftButton || zone == Client)
        return false;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Drops a move armed by a caption press, so a mouse drifting before the release doesn't
        // drag the window just toggled.
        m_movePending = false;
        if (zone == Caption)
            emit signal_ToggleMaximized();
        return true;
    }
    if (zone == Caption) {
        m_movePending = true;
        m_pressedAt = event->pos();
    } else {
        m_native->startSystemResize(edgesOf(zone));
    }
    return true;
}

void KelvoAnalystUi_FrameLayer::showCursorFor(Zone zone)
{
    if (isBorder(zone)) {
        m_window->setCursor(cursorOf(zone));
        m_resizeCursor = true;
    } else if (m_resizeCursor) {
        // Unset only when the resize cursor was set here, so moves away from the border don't
        // clear a cursor given by other code.
        m_window->unsetCursor();
        m_resizeCursor = false;
    }
}
