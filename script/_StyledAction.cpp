/*
 * Follows the pointer over one label through the events it filters: Enter and Leave set the hover
 * flag and ask for a repaint, and the Paint that follows reads the flag.
 */
#include "_StyledAction.h"

#include "KelvoLogging.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

_StyledAction::_StyledAction(QMenu* menu, QLabel* label)
    : QObject(label)
    , m_menu(menu)
{
    label->installEventFilter(this);
}

bool _StyledAction::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        m_hovered = event->type() == QEvent::Enter;
        qCDebug(lcScript) << (m_hovered ? "enter" : "leave");
        m_menu->setDefaultAction(nullptr);
        m_menu->setActiveAction(nullptr);
        m_menu->update();
        label->update();
        break;
    case QEvent::Paint:
        if (m_hovered) {
            // Under the label's own text, which it paints next.
            QPainter painter(label);
            painter.fillRect(label->rect(), QColor(49, 52, 49));
            painter.setPen(Qt::darkBlue);
            // The outline ends one pixel past the given size: on a label 100 wide the right edge
            // falls at x = 98.
            painter.drawRect(0, 0, label->width() - 2, label->height() - 2);
        }
        break;
    default:
        break;
    }
    // Never consumes the event, so the label still handles it itself.
    return false;
}
