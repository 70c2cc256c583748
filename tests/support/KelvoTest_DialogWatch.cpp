/*
 * A repeating timer, which keeps firing inside a dialog's own event loop, finds the active modal
 * dialog and passes it to a callback.
 */
#include "KelvoTest_DialogWatch.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace KelvoTest_DialogWatch {

void whenOpens(QObject* owner, std::function<void(QDialog*)> action)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action, which may run an event loop in which the timer would fire
        // again.
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start(10);
}

} // namespace KelvoTest_DialogWatch
