/*
 * A one-shot event filter that places its parent window on the first Show event. The constructor
 * attaches it to the target; eventFilter() then gets a rectangle from referenceRect(), moves the
 * window to its middle and retires the helper.
 */
#include "KelvoAnalystUi_HelperCenerShow.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>

namespace {

QRect referenceRect(const QWidget* target)
{
    QMainWindow* mainWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        mainWindow = qobject_cast<QMainWindow*>(widget);
        if (mainWindow)
            break;
    }
    if (mainWindow && mainWindow->isVisible() && mainWindow != target)
        return mainWindow->geometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->availableGeometry();
}

} // namespace

KelvoAnalystUi_HelperCenerShow::KelvoAnalystUi_HelperCenerShow(QObject* target)
    : QObject(target)
{
    if (target)
        target->installEventFilter(this);
}

bool KelvoAnalystUi_HelperCenerShow::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* target = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Show || !target || watched != parent())
        return QObject::eventFilter(watched, event);

    // A window first shown maximized or full screen stays where its state
    // puts it.
    if (!(target->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect ref = referenceRect(target);
        const QRect own = target->geometry();
        // A 400x300 window over a reference at (100, 100) of 800x600 goes to (300, 250). A window
        // larger than the reference gets a negative offset and overhangs it on both sides.
        target->move(ref.x() + (ref.width() - own.width()) / 2, ref.y() + (ref.height() - own.height()) / 2);
    }
    // Detached at once, because deleteLater() acts only when control is back in the event loop and
    // another Show could come before that.
    watched->removeEventFilter(this);
    deleteLater();
    return false;
}
