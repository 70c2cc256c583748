/*
 * On a focus loss, climbs from the watched object to the root of its parent chain and deletes that
 * later, once event delivery is over.
 */
#include "KelvoAnalystUi_Choose_DeleteOnFocusOut.h"

#include <QEvent>
#include <QWidget>

KelvoAnalystUi_Choose::DeleteOnFocusOut::DeleteOnFocusOut(QObject* parent)
    : QObject(parent)
{
}

bool KelvoAnalystUi_Choose::DeleteOnFocusOut::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        QObject* top = watched;
        while (top->parent())
            top = top->parent();
        top->deleteLater();
    }
    return false;
}
