/*
 * Moves a window by the cursor's travel while the left button is held. A press in the drag area
 * stores the global position, each move shifts the window by the distance from it and stores the
 * new one, and a release ends the drag.
 */
#include "KelvoAnalystUi_HelperMover.h"

#include <QMouseEvent>
#include <QWidget>

KelvoAnalystUi_HelperMover::KelvoAnalystUi_HelperMover(QObject* target, int dragHeight)
    : QObject(target)
    , m_dragHeight(dragHeight)
{
    if (target)
        target->installEventFilter(this);
}

bool KelvoAnalystUi_HelperMover::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* target = qobject_cast<QWidget*>(watched);
    if (!target || watched != parent())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a press of the left button alone starts a drag.
        if (mouse->buttons() == Qt::LeftButton && (m_dragHeight < 1 || mouse->pos().y() < m_dragHeight)) {
            m_dragging = true;
            m_lastPos = mouse->globalPos();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging && mouse->buttons() == Qt::LeftButton) {
            // Global positions are needed because positions inside the window change as it moves.
            // With the window at (50, 50), a cursor going from (200, 20) to (210, 25) puts it at
            // (60, 55).
            target->move(target->pos() + mouse->globalPos() - m_lastPos);
            m_lastPos = mouse->globalPos();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        m_lastPos = QPoint();
        break;
    default:
        break;
    }
    return false;
}
