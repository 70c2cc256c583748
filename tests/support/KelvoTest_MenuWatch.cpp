/*
 * Polls with a timer, whose ticks still arrive inside the event loop of the menu's blocking
 * exec().
 */
#include "KelvoTest_MenuWatch.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace KelvoTest_MenuWatch {

void whenOpens(QObject* owner, std::function<void(QMenu*)> action)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, action] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the action, which may run an event loop in which another tick would call
        // it again.
        poll->stop();
        poll->deleteLater();
        action(menu);
    });
    poll->start(10);
}

} // namespace KelvoTest_MenuWatch
