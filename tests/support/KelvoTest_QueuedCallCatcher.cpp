/*
 * Filters the application object's events, swallowing and counting its queued calls until it is
 * destroyed.
 */
#include "KelvoTest_QueuedCallCatcher.h"

#include <QCoreApplication>
#include <QEvent>

KelvoTest_QueuedCallCatcher::KelvoTest_QueuedCallCatcher()
{
    qApp->installEventFilter(this);
}

KelvoTest_QueuedCallCatcher::~KelvoTest_QueuedCallCatcher()
{
    qApp->removeEventFilter(this);
}

bool KelvoTest_QueuedCallCatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application also sees other objects' events, which must pass.
    if (watched != qApp || event->type() != QEvent::MetaCall)
        return false;
    ++count;
    return true;
}
